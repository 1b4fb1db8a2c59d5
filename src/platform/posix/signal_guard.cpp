// The crash guard of the Linux backends that have windows (X11, Wayland).
//  [~] emulated: the platform's exception handler, as handlers of SIGSEGV, SIGBUS, SIGILL and
//      SIGFPE for the guarded call, the previous handling put back after it. Processor exceptions
//      are signals here; one raised by the guarded body on its own thread leaves it and
//      run_guarded returns false.
#include <pthread.h>
#include <setjmp.h>
#include <signal.h>

#include <iterator>

#include "platform/platform.h"

namespace {

sigjmp_buf guard_return;
pthread_t guarded_thread;
constexpr int processor_faults[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};

void leave_guard(int fault) {
    if (pthread_equal(pthread_self(), guarded_thread)) siglongjmp(guard_return, 1);
    // A fault on another thread is not the guarded body's: the instruction runs again and the
    // default action ends the process.
    signal(fault, SIG_DFL);
}

}  // namespace

namespace platform {

bool run_guarded(void (*body)(void*), void* context) {
    struct sigaction previous[std::size(processor_faults)];
    struct sigaction on_fault {};
    on_fault.sa_handler = leave_guard;
    sigemptyset(&on_fault.sa_mask);
    guarded_thread = pthread_self();
    for (std::size_t i = 0; i < std::size(processor_faults); ++i) {
        sigaction(processor_faults[i], &on_fault, &previous[i]);
    }
    const bool completed = sigsetjmp(guard_return, 1) == 0;
    if (completed) body(context);
    for (std::size_t i = 0; i < std::size(processor_faults); ++i) {
        sigaction(processor_faults[i], &previous[i], nullptr);
    }
    return completed;
}

}  // namespace platform
