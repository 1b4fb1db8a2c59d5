// The crash guard on Win32: the saver's modes run under a handler that asks the platform's
// unhandled-exception filter and follows its verdict, as a compiler's __try/__except would.
//  [x] real: structured exceptions and UnhandledExceptionFilter; on i386 a registration record
//      in the chain at fs:0, on x86-64 an entry of the unwind tables
#include <windows.h>

#include <optional>

#include "platform/platform.h"

namespace platform {

namespace {

// What __except(UnhandledExceptionFilter(...)) makes of an exception: the disposition to return
// when it searches on past the guard or resumes where the exception was raised, none when the
// guarded body is to be left (after unwinding it).
std::optional<EXCEPTION_DISPOSITION> ask_filter(EXCEPTION_RECORD* record, CONTEXT* context) {
    if ((record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) != 0) {
        return ExceptionContinueSearch;
    }
    EXCEPTION_POINTERS pointers{record, context};
    const LONG verdict = UnhandledExceptionFilter(&pointers);
    if (verdict == EXCEPTION_CONTINUE_EXECUTION) {
        return ExceptionContinueExecution;
    }
    if (verdict != EXCEPTION_EXECUTE_HANDLER) {
        return ExceptionContinueSearch;
    }
    return std::nullopt;
}

}  // namespace

#if defined(__i386__)

namespace {

// An exception registration record of the i386 frame-based handling, as the compiler's own
// __try would build it, with the register state to resume at when the handler runs.
struct guard_frame {
    guard_frame* previous;
    void* handler;
    void* resume[5];
};

guard_frame* top_frame() {
    guard_frame* frame;
    asm volatile("movl %%fs:0, %0" : "=r"(frame));
    return frame;
}

void set_top_frame(guard_frame* frame) { asm volatile("movl %0, %%fs:0" : : "r"(frame) : "memory"); }

extern "C" EXCEPTION_DISPOSITION __cdecl guard_handler(EXCEPTION_RECORD* record, void* establisher, CONTEXT* context,
                                                       void*) {
    if (const auto disposition = ask_filter(record, context)) return *disposition;
    // RtlUnwind need not keep the callee-saved registers, so the frame is read from memory after it.
    guard_frame* volatile frame = static_cast<guard_frame*>(establisher);
    RtlUnwind(establisher, nullptr, record, nullptr);
    __builtin_longjmp(frame->resume, 1);
}

}  // namespace

bool run_guarded(void (*body)(void*), void* context) {
    guard_frame frame{top_frame(), reinterpret_cast<void*>(guard_handler), {}};
    set_top_frame(&frame);
    if (__builtin_setjmp(frame.resume) != 0) {
        set_top_frame(frame.previous);
        return false;
    }
    body(context);
    set_top_frame(frame.previous);
    return true;
}

#elif defined(__x86_64__)

// x86-64 has no chain of registration records: the unwind tables in .pdata/.xdata name, per
// function, the handler for exceptions that pass through its frame. vellomar_guarded_call is a
// function whose table entry names vellomar_guard_handler, as a compiler's __try/__except would,
// so every exception raised inside body reaches the handler after the handlers of body's own
// frames. (A vectored handler would run before those and would also see what body handles
// itself, such as the C++ exceptions that this compiler raises through the same dispatch.)
extern "C" bool vellomar_guarded_call(void (*body)(void*), void* context);
// Where vellomar_guarded_call resumes when the handler runs: its own epilogue, returning false.
extern "C" char vellomar_guarded_call_escape[];

asm(R"(
    .text
    .p2align 4
    .globl vellomar_guarded_call
    .globl vellomar_guarded_call_escape
    .def vellomar_guarded_call; .scl 2; .type 32; .endef
    .seh_proc vellomar_guarded_call
vellomar_guarded_call:
    subq $40, %rsp
    .seh_stackalloc 40
    .seh_endprologue
    movq %rcx, %rax
    movq %rdx, %rcx
    call *%rax
    movl $1, %eax
    addq $40, %rsp
    ret
vellomar_guarded_call_escape:
    xorl %eax, %eax
    addq $40, %rsp
    ret
    .seh_handler vellomar_guard_handler, @except
    .seh_endproc
)");

extern "C" EXCEPTION_DISPOSITION vellomar_guard_handler(EXCEPTION_RECORD* record, void* establisher, CONTEXT* context,
                                                        DISPATCHER_CONTEXT* dispatch) {
    if (const auto disposition = ask_filter(record, context)) return *disposition;
    // Unwinds the frames inside body (their own handlers see the unwind) and resumes in
    // vellomar_guarded_call's frame at the escape; it does not return.
    RtlUnwindEx(establisher, vellomar_guarded_call_escape, record, nullptr, dispatch->ContextRecord,
                dispatch->HistoryTable);
    return ExceptionContinueSearch;
}

bool run_guarded(void (*body)(void*), void* context) { return vellomar_guarded_call(body, context); }

#endif

}  // namespace platform
