// The seam on Win32: USER32, GDI32, KERNEL32, ADVAPI32, COMCTL32 and WGL, mostly one call each.
// windows.h is included by this backend's two files, this one and win32_guard.cpp, and by the
// program's WinMain (programs/scr/scr_main.cpp), nowhere else. Map of the layers:
// docs/architecture.md.
//  [x] every operation is real: the platform's own class, windows, queue, timers, cursor,
//      dialogs, modules, registry and WGL; the crash guard is win32_guard.cpp
//  [ ] nothing is emulated; only the calling conventions are bridged, by trampolines
#include <windows.h>
#include <commctrl.h>

#include "platform/platform.h"

namespace platform {

namespace {

// The handle types of platform.h are opaque values; these casts turn them into native handles and
// back without changing the bits, so a window_handle made by handle() gives the same HWND through
// hwnd().
HWND hwnd(window_handle window) { return reinterpret_cast<HWND>(window); }
window_handle handle(HWND window) { return reinterpret_cast<window_handle>(window); }
HDC hdc(device_context dc) { return reinterpret_cast<HDC>(dc); }
HINSTANCE hinstance(instance_handle instance) { return reinterpret_cast<HINSTANCE>(instance); }
HMODULE hmodule(module_handle module) { return reinterpret_cast<HMODULE>(module); }
module_handle handle_of(HMODULE module) { return reinterpret_cast<module_handle>(module); }

// The process registers one window class and runs at most one dialog; the platform calls these
// __stdcall trampolines, which hand over to the saver's plain procedures.
window_procedure class_procedure = nullptr;
// show_dialog sets this before DialogBoxParamA runs, because the dialog's first messages,
// WM_INITDIALOG among them, arrive during that call and must already find the saver's procedure.
dialog_procedure modal_procedure = nullptr;

// register_window_class installs this as the class's lpfnWndProc. It forwards every message with
// the HWND recast and returns the saver's result unchanged.
LRESULT CALLBACK window_trampoline(HWND window, UINT number, WPARAM w, LPARAM l) {
    return class_procedure(handle(window), number, w, l);
}

INT_PTR CALLBACK dialog_trampoline(HWND dialog, UINT number, WPARAM w, LPARAM l) {
    return modal_procedure(handle(dialog), number, w, l);
}

// CreateThread wants a WINAPI function of one pointer that returns a DWORD. The body travels as
// that pointer and is cast back to a plain function, and the thread's exit code is always 0.
DWORD WINAPI thread_trampoline(LPVOID body) {
    reinterpret_cast<void (*)()>(body)();
    return 0;
}

// Only window, number and the two parameters are carried over; time and point stay zero, as
// message holds nothing for them.
MSG native(const message& m) {
    MSG out{};
    out.hwnd = hwnd(m.window);
    out.message = m.number;
    out.wParam = m.w;
    out.lParam = m.l;
    return out;
}

}  // namespace

const char* command_line() { return GetCommandLineA(); }

// CharNextA steps over whole characters of the ANSI code page, so a double-byte character is one
// step. At the terminating zero it returns the same pointer.
const char* next_character(const char* text) { return CharNextA(text); }

// The executable's own module serves as the instance handle. GetModuleHandleA adds no reference,
// so it is never freed.
instance_handle own_instance() { return reinterpret_cast<instance_handle>(GetModuleHandleA(nullptr)); }

// HeapSetInformation is looked up at run time, not linked. On a KERNEL32 without it the setting is
// skipped and start-up goes on. The null heap handle with this class applies to every heap of the
// process.
void enable_heap_termination_on_corruption() {
    using heap_set_information_function = BOOL(WINAPI*)(HANDLE, HEAP_INFORMATION_CLASS, PVOID, SIZE_T);
    const HMODULE kernel = GetModuleHandleA("KERNEL32.DLL");
    if (kernel == nullptr) {
        return;
    }
    const auto set_information =
        reinterpret_cast<heap_set_information_function>(module_entry(handle_of(kernel), "HeapSetInformation"));
    if (set_information != nullptr) {
        set_information(nullptr, HeapEnableTerminationOnCorruption, nullptr, 0);
    }
}

void init_common_controls() {
    // Registers only the tab control classes, which must exist before a dialog that holds a tab
    // control is created.
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_TAB_CLASSES};
    InitCommonControlsEx(&controls);
}

bool older_family() {
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    // True only on the 9x family; a failed GetVersionExA counts as the newer family.
    return GetVersionExA(&version) != 0 && version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
}

void exit_process(std::int32_t code) { ExitProcess(static_cast<UINT>(code)); }

bool register_window_class(const window_class& description) {
    // The procedure is stored before the class exists, so messages sent while create_window runs
    // already reach it. The class has no cursor, and the stock black brush needs no deleting.
    class_procedure = description.procedure;
    WNDCLASSA native_class{};
    native_class.style = description.style;
    native_class.lpfnWndProc = window_trampoline;
    native_class.hInstance = hinstance(description.instance);
    native_class.hIcon = LoadIconA(hinstance(description.instance), MAKEINTRESOURCEA(description.icon_resource));
    native_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    native_class.lpszClassName = description.name;
    // False when RegisterClassA fails, for instance for a class name already registered in the
    // process.
    return RegisterClassA(&native_class) != 0;
}

window_handle create_window(std::uint32_t ex_style, const char* class_name, const char* title, std::uint32_t style,
                            std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                            window_handle parent, instance_handle instance) {
    // No menu and no creation parameter; a null handle when the window cannot be made.
    return handle(CreateWindowExA(ex_style, class_name, title, style, x, y, width, height, hwnd(parent), nullptr,
                                  hinstance(instance), nullptr));
}

window_handle find_window(const char* class_name, const char* title) { return handle(FindWindowA(class_name, title)); }

bool is_window(window_handle window) { return IsWindow(hwnd(window)) != 0; }

void set_foreground_window(window_handle window) { SetForegroundWindow(hwnd(window)); }

window_handle foreground_window() { return handle(GetForegroundWindow()); }

window_handle parent_window(window_handle window) { return handle(GetParent(hwnd(window))); }

rectangle client_rectangle(window_handle window) {
    RECT client{};
    GetClientRect(hwnd(window), &client);
    // Client coordinates: left and top are 0, and right and bottom are the width and height.
    return {client.left, client.top, client.right, client.bottom};
}

std::int32_t system_metric(std::int32_t index) { return GetSystemMetrics(index); }

rectangle screen_clip_box() {
    RECT box{};
    // The screen's DC is released before returning, so no DC is held between calls.
    const HDC screen = GetDC(nullptr);
    GetClipBox(screen, &box);
    ReleaseDC(nullptr, screen);
    return {box.left, box.top, box.right, box.bottom};
}

std::int32_t show_dialog(instance_handle instance, std::uint32_t template_id, window_handle parent,
                         dialog_procedure procedure) {
    modal_procedure = procedure;
    // Blocks until the dialog ends. Returns the value given to EndDialog, or -1 when
    // DialogBoxParamA fails.
    return static_cast<std::int32_t>(
        DialogBoxParamA(hinstance(instance), MAKEINTRESOURCEA(template_id), hwnd(parent), dialog_trampoline, 0));
}

bool get_message(message& out) {
    MSG fetched{};
    // -1 reports a failed fetch; it ends the loop like the quit message rather than spinning.
    const BOOL result = GetMessageA(&fetched, nullptr, 0, 0);
    // out is filled even when the loop ends, so after WM_QUIT it holds the exit code from
    // post_quit_message in w.
    out = {handle(fetched.hwnd), fetched.message, fetched.wParam, fetched.lParam};
    return result > 0;
}

void translate_message(const message& m) {
    const MSG native_message = native(m);
    // A WM_KEYDOWN passed here makes TranslateMessage post the matching WM_CHAR to the window's
    // queue.
    TranslateMessage(&native_message);
}

lresult dispatch_message(const message& m) {
    const MSG native_message = native(m);
    return DispatchMessageA(&native_message);
}

void post_message(window_handle window, std::uint32_t number, wparam w, lparam l) {
    // Returns at once; send_message below waits for the window procedure and returns its result.
    PostMessageA(hwnd(window), number, w, l);
}

lresult send_message(window_handle window, std::uint32_t number, wparam w, lparam l) {
    return SendMessageA(hwnd(window), number, w, l);
}

bool peek_remove_message(window_handle window, std::uint32_t first, std::uint32_t last) {
    MSG removed{};
    // Each call removes at most one message, and the message is discarded. With first and last
    // both 0, a message of any number qualifies.
    return PeekMessageA(&removed, hwnd(window), first, last, PM_REMOVE | PM_NOYIELD) != 0;
}

void post_quit_message(std::int32_t code) { PostQuitMessage(code); }

lresult default_window_procedure(window_handle window, std::uint32_t number, wparam w, lparam l) {
    return DefWindowProcA(hwnd(window), number, w, l);
}

void set_timer(window_handle window, std::uintptr_t id, std::uint32_t milliseconds) {
    // With no callback, each period posts WM_TIMER with id in w. A second call with the same
    // window and id replaces the period.
    SetTimer(hwnd(window), id, milliseconds, nullptr);
}

void kill_timer(window_handle window, std::uintptr_t id) { KillTimer(hwnd(window), id); }

point cursor_position() {
    POINT position{};
    GetCursorPos(&position);
    return {position.x, position.y};
}

// The class has no cursor of its own, so default WM_SETCURSOR handling does not bring one back
// after this.
void hide_cursor() { SetCursor(nullptr); }

// Milliseconds since start-up, wrapping to 0 after about 49.7 days. Intervals should be taken as
// unsigned differences.
std::uint32_t tick_count() { return GetTickCount(); }

std::uint64_t system_time_as_file_time() {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    // Joins the halves into one count of 100-nanosecond intervals. For example, high 0x1 and low
    // 0x10 give 0x100000010.
    return (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

void sleep(std::uint32_t milliseconds) { Sleep(milliseconds); }

void start_thread(void (*body)()) {
    // Default stack size. The caller gets nothing to wait on or join.
    CreateThread(nullptr, 0, thread_trampoline, reinterpret_cast<LPVOID>(body), 0, nullptr);
}

// No loading and no reference: a module not yet in the process gives a null handle. load_module
// loads it when needed and adds a reference that free_module drops.
module_handle loaded_module(const char* name) { return handle_of(GetModuleHandleA(name)); }

module_handle load_module(const char* name) { return handle_of(LoadLibraryA(name)); }

void free_module(module_handle module) { FreeLibrary(hmodule(module)); }

entry_point module_entry(module_handle module, const char* name) {
    // Null when the module exports no such name. The call_ functions below cast the result to the
    // real signature.
    return reinterpret_cast<entry_point>(GetProcAddress(hmodule(module), name));
}

input_context call_associate_context(entry_point entry, window_handle window, input_context context) {
    using associate_context_function = HANDLE(WINAPI*)(HWND, HANDLE);
    // The entry must be a WINAPI function taking a window and a context and returning the previous
    // context; calling it through any other signature is undefined.
    const auto associate = reinterpret_cast<associate_context_function>(entry);
    return reinterpret_cast<input_context>(associate(hwnd(window), reinterpret_cast<HANDLE>(context)));
}

std::int32_t call_verify_password(entry_point entry, window_handle window) {
    using verify_password_function = BOOL(WINAPI*)(HWND);
    // The BOOL is widened as is: nonzero means the platform function reported success.
    return reinterpret_cast<verify_password_function>(entry)(hwnd(window));
}

void call_change_password(entry_point entry, const char* provider, window_handle parent) {
    using change_password_function = DWORD(WINAPI*)(LPCSTR, HWND, DWORD, DWORD);
    // The last two arguments are passed as 0, and the DWORD result is discarded.
    reinterpret_cast<change_password_function>(entry)(provider, hwnd(parent), 0, 0);
}

registry_read read_user_registry_word(const char* subkey, const char* value, std::uint32_t& word) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, subkey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
        return registry_read::no_key;
    }
    // size starts at four bytes, so a larger value does not fit and reads as failed. The type is
    // not checked, so any four-byte value reads as ok.
    DWORD size = sizeof word;
    const LONG result = RegQueryValueExA(key, value, nullptr, nullptr, reinterpret_cast<BYTE*>(&word), &size);
    // The key is closed on both outcomes once it has opened.
    RegCloseKey(key);
    return result == ERROR_SUCCESS ? registry_read::ok : registry_read::failed;
}

void set_screen_saver_running(bool on) {
    UINT previous = 0;
    // The previous state is written to previous and then dropped.
    SystemParametersInfoA(SPI_SCREENSAVERRUNNING, on ? 1 : 0, &previous, 0);
}

device_context get_device_context(window_handle window) {
    // Each call pairs with release_device_context for the same window.
    return reinterpret_cast<device_context>(GetDC(hwnd(window)));
}

void release_device_context(window_handle window, device_context dc) { ReleaseDC(hwnd(window), hdc(dc)); }

namespace {

// A double-buffered RGBA window format with destination alpha, or 0: first the platform's own
// choice for a 32-bit request, then the first such format it lists.
int format_with_alpha(HDC dc, const PIXELFORMATDESCRIPTOR& request) {
    constexpr DWORD needed = PFD_DOUBLEBUFFER | PFD_SUPPORT_OPENGL | PFD_DRAW_TO_WINDOW;
    const auto suits = [dc](int format) {
        PIXELFORMATDESCRIPTOR described{};
        return format != 0 && DescribePixelFormat(dc, format, sizeof described, &described) != 0 &&
               (described.dwFlags & needed) == needed && described.iPixelType == PFD_TYPE_RGBA &&
               described.cAlphaBits != 0;
    };
    // ChoosePixelFormat gives its closest match, which may still lack alpha, so the result is
    // checked like any listed format.
    const int chosen = ChoosePixelFormat(dc, &request);
    if (suits(chosen)) return chosen;
    // With a null descriptor, DescribePixelFormat returns the highest format index. Indices start
    // at 1, so the loop covers them all.
    const int listed = DescribePixelFormat(dc, 1, sizeof(PIXELFORMATDESCRIPTOR), nullptr);
    for (int format = 1; format <= listed; ++format) {
        if (suits(format)) return format;
    }
    return 0;
}

}  // namespace

void set_gl_pixel_format(device_context dc) {
    PIXELFORMATDESCRIPTOR wanted{};
    wanted.nSize = sizeof wanted;
    wanted.nVersion = 1;
    wanted.dwFlags = PFD_DOUBLEBUFFER | PFD_SUPPORT_OPENGL;
    wanted.iPixelType = PFD_TYPE_RGBA;
    wanted.cColorBits = 24;
    // For example, a DC whose first choice reports cAlphaBits 0 is asked again for 32 colour bits
    // with 8 of alpha. When no listed format has alpha, the first choice stays.
    int format = ChoosePixelFormat(hdc(dc), &wanted);
    PIXELFORMATDESCRIPTOR chosen{};
    DescribePixelFormat(hdc(dc), format, sizeof chosen, &chosen);
    // The coverage counts are read back with alpha as their top byte. Wine on Mesa answers the
    // request above with a format without alpha; asking for 32 bits with 8 of alpha finds one.
    if (chosen.cAlphaBits == 0) {
        PIXELFORMATDESCRIPTOR with_alpha = wanted;
        with_alpha.dwFlags = PFD_DOUBLEBUFFER | PFD_SUPPORT_OPENGL | PFD_DRAW_TO_WINDOW;
        with_alpha.cColorBits = 32;
        with_alpha.cAlphaBits = 8;
        const int alpha_format = format_with_alpha(hdc(dc), with_alpha);
        if (alpha_format != 0) {
            format = alpha_format;
            wanted = with_alpha;
        }
    }
    // A window's pixel format can be set only once, so this runs before create_gl_context on that
    // DC.
    SetPixelFormat(hdc(dc), format, &wanted);
}

// Null on failure. The DC's pixel format must already be set, and make_gl_current follows.
gl_context create_gl_context(device_context dc) { return reinterpret_cast<gl_context>(wglCreateContext(hdc(dc))); }

void make_gl_current(device_context dc, gl_context context) {
    wglMakeCurrent(hdc(dc), reinterpret_cast<HGLRC>(context));
}

// A context current on the calling thread is made not current before it is deleted.
void delete_gl_context(gl_context context) { wglDeleteContext(reinterpret_cast<HGLRC>(context)); }

// Shows the back buffer, which the double-buffered format gives, with whatever was drawn since the
// last swap.
void swap_buffers(device_context dc) { SwapBuffers(hdc(dc)); }

}  // namespace platform
