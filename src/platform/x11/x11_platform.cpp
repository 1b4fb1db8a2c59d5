// The seam on Xlib and GLX. Windows are X windows and handles are their ids. Map of the layers:
// docs/architecture.md.
//  [x] real: windows (full screen over the screen, or a child of the given window), GLX
//      contexts and swaps, the cursor, input grabs in full screen
//  [~] emulated: the message queue and the timers, kept here and waited for with one poll on
//      the connection; X events become the saver's messages (event_translation); the crash
//      guard catches SIGSEGV and friends
//  [x] from posix/: clocks, sleep, threads, plain-byte command lines
//  [ ] none: dialogs (-1, as a missing template); modules, registry and input methods from
//      posix/ answer "none"
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <pthread.h>
#include <setjmp.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/window_styles.h"
#include "platform/x11/event_translation.h"
#include "platform/x11/screen_fit.h"
#include "platform/x11/x11_backend.h"

namespace {

using steady = std::chrono::steady_clock;

enum class life { alive, ending, gone };

struct window_record {
    platform::window_procedure procedure = nullptr;
    Window parent = None;  // the window it was made in; None for full screen
    GLXFBConfig config = nullptr;
    bool full_screen = false;
    bool grabbed = false;
    life state = life::alive;  // ending: destroyed on the server, WM_DESTROY still queued
};

struct timer {
    platform::window_handle window;
    std::uintptr_t id;
    std::chrono::milliseconds interval;
    steady::time_point due;
};

Display* display = nullptr;
Atom protocols_atom = None;
Atom delete_window_atom = None;
std::string raw_command_line = "vellomar";
std::map<std::string, platform::window_procedure> classes;
std::map<Window, window_record> windows;  // records stay after destruction, marked gone
std::deque<platform::message> queue;
std::optional<std::int32_t> quit;
std::vector<timer> timers;

// Requests about windows that another client may destroy at any moment fail now and then; the
// default handler would end the process for it. Where a failure matters, the caller syncs, clears
// the mark, makes its requests and syncs again.
bool request_failed = false;
int note_error(Display*, XErrorEvent*) {
    request_failed = true;
    return 0;
}

// Xlib's own handler would end the process through exit(), running the static destructors and
// the GL driver's clean-up against a server that is gone while the pacing thread runs on.
int connection_lost(Display* lost) {
    std::fprintf(stderr, "vellomar: lost the connection to the X server %s\n", DisplayString(lost));
    _exit(255);
}

Window root() { return DefaultRootWindow(display); }

window_record* record_of(platform::window_handle window) {
    const auto it = windows.find(static_cast<Window>(window));
    return it == windows.end() ? nullptr : &it->second;
}

Cursor invisible_cursor() {
    static Cursor cursor = None;
    if (cursor == None) {
        char empty = 0;
        const Pixmap blank = XCreateBitmapFromData(display, root(), &empty, 1, 1);
        XColor black{};
        cursor = XCreatePixmapCursor(display, blank, blank, &black, &black, 0, 0);
        XFreePixmap(display, blank);
    }
    return cursor;
}

// Double-buffered RGBA with destination alpha, which the overlap count is read from. A visual
// of the screen's own depth keeps the alpha in the GL buffers: on a 32-bit visual a compositor
// would show the desktop through wherever the last pass left alpha below one.
GLXFBConfig choose_config() {
    static const int wanted[] = {GLX_X_RENDERABLE, True,          GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT,
                                 GLX_RENDER_TYPE,  GLX_RGBA_BIT,  GLX_DOUBLEBUFFER,  True,
                                 GLX_RED_SIZE,     8,             GLX_GREEN_SIZE,    8,
                                 GLX_BLUE_SIZE,    8,             GLX_ALPHA_SIZE,    8,
                                 None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), wanted, &count);
    GLXFBConfig chosen = count > 0 ? configs[0] : nullptr;
    for (int i = 0; i < count; ++i) {
        XVisualInfo* visual = glXGetVisualFromFBConfig(display, configs[i]);
        const bool screen_depth = visual != nullptr && visual->depth == DefaultDepth(display, DefaultScreen(display));
        if (visual != nullptr) XFree(visual);
        if (screen_depth) {
            chosen = configs[i];
            break;
        }
    }
    if (configs != nullptr) XFree(configs);
    return chosen;
}

// Another client may hold the keyboard or the pointer for a moment; get_message tries again.
void grab_input(Window window, window_record& record) {
    if (record.grabbed || record.state != life::alive) return;
    const bool keyboard = XGrabKeyboard(display, window, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
    // No cursor of the grab's own: the window's shows, which hide_cursor makes invisible.
    const bool pointer = XGrabPointer(display, window, False, ButtonPressMask | PointerMotionMask, GrabModeAsync,
                                      GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
    record.grabbed = keyboard && pointer;
}

void finish_destruction(Window window, window_record& record) {
    record.state = life::gone;
    std::erase_if(timers, [window](const timer& t) { return t.window == window; });
}

// As the platform's DestroyWindow: WM_DESTROY while the window still exists, WM_NCDESTROY last.
void destroy_window(Window window) {
    window_record* record = record_of(window);
    if (record == nullptr || record->state != life::alive) return;
    record->state = life::ending;
    if (record->grabbed) {
        XUngrabPointer(display, CurrentTime);
        XUngrabKeyboard(display, CurrentTime);
        record->grabbed = false;
    }
    record->procedure(window, msg::WM_DESTROY, 0, 0);
    XDestroyWindow(display, window);
    record->procedure(window, msg::WM_NCDESTROY, 0, 0);
    finish_destruction(window, *record);
    XFlush(display);
}

void read_events() {
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        for (auto& [window, record] : windows) {
            if (record.state != life::alive) continue;
            const x11::event_context context{window, record.parent, protocols_atom, delete_window_atom};
            for (const platform::message& m : x11::translate_event(event, context)) {
                if (m.number == msg::WM_DESTROY) record.state = life::ending;
                queue.push_back(m);
            }
        }
    }
}

// Messages for a window that is gone are dropped, as the platform drops them.
bool deliverable(const platform::message& m) {
    const window_record* record = record_of(m.window);
    return m.window == 0 || (record != nullptr && record->state != life::gone);
}

timer* earliest_timer() {
    const auto it = std::min_element(timers.begin(), timers.end(),
                                     [](const timer& a, const timer& b) { return a.due < b.due; });
    return it == timers.end() ? nullptr : &*it;
}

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

namespace x11 {

void set_command_line(std::string line) { raw_command_line = std::move(line); }

bool open_display() {
    if (display == nullptr) {
        display = XOpenDisplay(nullptr);
        if (display == nullptr) return false;
        XSetErrorHandler(note_error);
        XSetIOErrorHandler(connection_lost);
        protocols_atom = XInternAtom(display, "WM_PROTOCOLS", False);
        delete_window_atom = XInternAtom(display, "WM_DELETE_WINDOW", False);
    }
    return true;
}

std::uint32_t root_window() { return open_display() ? static_cast<std::uint32_t>(root()) : 0; }

std::uint32_t open_own_window(std::int32_t wanted_width, std::int32_t wanted_height) {
    if (!open_display()) return 0;
    const int screen = DefaultScreen(display);
    const auto [width, height] =
        x11::fit_to_screen({wanted_width, wanted_height}, {DisplayWidth(display, screen), DisplayHeight(display, screen)});
    const Window window = XCreateSimpleWindow(display, root(), 0, 0, static_cast<unsigned>(width),
                                              static_cast<unsigned>(height), 0, BlackPixel(display, screen),
                                              BlackPixel(display, screen));
    XStoreName(display, window, "Vellomar (additive)");
    char name[] = "vellomar";
    char class_name[] = "Vellomar";
    XClassHint hint{name, class_name};
    XSetClassHint(display, window, &hint);
    XSetWMProtocols(display, window, &delete_window_atom, 1);
    // The preview takes its parent's size once, at creation; the window keeps that size.
    XSizeHints* size = XAllocSizeHints();
    size->flags = PMinSize | PMaxSize;
    size->min_width = size->max_width = width;
    size->min_height = size->max_height = height;
    XSetWMNormalHints(display, window, size);
    XFree(size);
    XMapWindow(display, window);
    XFlush(display);
    return static_cast<std::uint32_t>(window);
}

}  // namespace x11

namespace platform {

const char* command_line() { return raw_command_line.c_str(); }

void exit_process(std::int32_t code) {
    // Requests still in Xlib's buffer, such as raising the saver that already ran, go out first.
    if (display != nullptr) XSync(display, False);
    std::exit(code);
}

// Processor exceptions are signals here; one raised by the body on this thread returns false.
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

bool register_window_class(const window_class& description) {
    return classes.emplace(description.name, description.procedure).second;
}

window_handle create_window(std::uint32_t, const char* class_name, const char* title, std::uint32_t style,
                            std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                            window_handle parent, instance_handle) {
    const auto found = classes.find(class_name);
    if (found == classes.end() || !x11::open_display()) return 0;
    // Asked of the server through Xlib: glXQueryExtension would load the GL vendor library first.
    int opcode = 0;
    int event_base = 0;
    int error_base = 0;
    if (!XQueryExtension(display, "GLX", &opcode, &event_base, &error_base)) {
        std::fprintf(stderr, "vellomar: the X server %s has no GLX extension, so OpenGL cannot draw there\n",
                     DisplayString(display));
        return 0;
    }
    const GLXFBConfig config = choose_config();
    XVisualInfo* visual = config == nullptr ? nullptr : glXGetVisualFromFBConfig(display, config);
    if (visual == nullptr) {
        std::fprintf(stderr, "vellomar: the X server %s offers no double-buffered RGBA visual with alpha for OpenGL\n",
                     DisplayString(display));
        return 0;
    }

    const bool full_screen = parent == 0 && (style & styles::WS_POPUP) != 0;
    const Window x_parent = parent == 0 ? root() : static_cast<Window>(parent);
    // A parent destroyed since it was checked leaves a window that never existed, whose end
    // would never be reported.
    XSync(display, False);
    request_failed = false;
    XSetWindowAttributes attributes{};
    attributes.colormap = XCreateColormap(display, x_parent, visual->visual, AllocNone);
    attributes.border_pixel = 0;
    attributes.background_pixel = 0;
    // Input is asked for in full screen only: a preview leaves it to the window it sits in,
    // such as XScreenSaver's, which watches it to end the saver.
    attributes.event_mask = StructureNotifyMask;
    if (full_screen) {
        attributes.event_mask |= KeyPressMask | ButtonPressMask | PointerMotionMask | FocusChangeMask;
    }
    // Straight on the root, the window manager stays out: full screen covers everything, and a
    // preview of the root window stands for the desktop's background.
    attributes.override_redirect = x_parent == root() ? True : False;
    // X takes no empty windows.
    const Window window = XCreateWindow(display, x_parent, x, y, static_cast<unsigned>(std::max(width, 1)),
                                        static_cast<unsigned>(std::max(height, 1)), 0, visual->depth, InputOutput,
                                        visual->visual,
                                        CWColormap | CWBorderPixel | CWBackPixel | CWEventMask | CWOverrideRedirect,
                                        &attributes);
    XFree(visual);
    XSync(display, False);
    if (window == None || request_failed) return 0;
    XStoreName(display, window, title);
    char instance_name[] = "vellomar";
    std::string class_text = class_name;
    XClassHint hint{instance_name, class_text.data()};
    XSetClassHint(display, window, &hint);

    window_record& record = windows[window];
    record.procedure = found->second;
    record.parent = parent == 0 ? None : static_cast<Window>(parent);
    record.config = config;
    record.full_screen = full_screen;
    if (record.procedure(window, msg::WM_CREATE, 0, 0) == -1) {
        destroy_window(window);
        return 0;
    }
    if ((style & styles::WS_VISIBLE) != 0) {
        XMapRaised(display, window);
        if (!full_screen && x_parent == root()) XLowerWindow(display, window);
        XSync(display, False);
        if (full_screen) grab_input(window, record);
    }
    return window;
}

window_handle find_window(const char* class_name, const char* title) {
    if (!x11::open_display()) return 0;
    Window root_return = None;
    Window parent_return = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, root(), &root_return, &parent_return, &children, &count) == 0) return 0;
    window_handle found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        XClassHint hint{};
        if (XGetClassHint(display, children[i], &hint) == 0) continue;
        char* name = nullptr;
        if (hint.res_class != nullptr && std::string(hint.res_class) == class_name &&
            XFetchName(display, children[i], &name) != 0 && std::string(name) == title) {
            found = children[i];
        }
        if (name != nullptr) XFree(name);
        if (hint.res_name != nullptr) XFree(hint.res_name);
        if (hint.res_class != nullptr) XFree(hint.res_class);
    }
    if (children != nullptr) XFree(children);
    return found;
}

bool is_window(window_handle window) {
    if (window == 0 || window > 0xFFFFFFFFu || !x11::open_display()) return false;
    if (const window_record* record = record_of(window)) return record->state != life::gone;
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, static_cast<Window>(window), &attributes) != 0;
}

void set_foreground_window(window_handle window) {
    if (display == nullptr) return;
    XRaiseWindow(display, static_cast<Window>(window));
    XSetInputFocus(display, static_cast<Window>(window), RevertToPointerRoot, CurrentTime);
    XFlush(display);
}

window_handle foreground_window() {
    if (!x11::open_display()) return 0;
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    return focus == None || focus == PointerRoot ? 0 : focus;
}

window_handle parent_window(window_handle window) {
    if (const window_record* record = record_of(window)) return record->parent;
    if (display == nullptr) return 0;
    Window root_return = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, static_cast<Window>(window), &root_return, &parent, &children, &count) == 0) return 0;
    if (children != nullptr) XFree(children);
    return parent == root_return ? 0 : parent;
}

rectangle client_rectangle(window_handle window) {
    XWindowAttributes attributes;
    if (!x11::open_display() || XGetWindowAttributes(display, static_cast<Window>(window), &attributes) == 0) {
        return {0, 0, 0, 0};
    }
    return {0, 0, attributes.width, attributes.height};
}

// The root window spans every monitor, so it is the virtual screen.
std::int32_t system_metric(std::int32_t index) {
    if (!x11::open_display()) return 0;
    switch (index) {
    case styles::SM_XVIRTUALSCREEN:
    case styles::SM_YVIRTUALSCREEN:
        return 0;
    case styles::SM_CXVIRTUALSCREEN:
        return DisplayWidth(display, DefaultScreen(display));
    case styles::SM_CYVIRTUALSCREEN:
        return DisplayHeight(display, DefaultScreen(display));
    default:
        return 0;
    }
}

rectangle screen_clip_box() {
    if (!x11::open_display()) return {0, 0, 0, 0};
    return {0, 0, DisplayWidth(display, DefaultScreen(display)), DisplayHeight(display, DefaultScreen(display))};
}

// There are no dialog templates.
std::int32_t show_dialog(instance_handle, std::uint32_t, window_handle, dialog_procedure) { return -1; }

bool get_message(message& out) {
    for (;;) {
        while (!queue.empty()) {
            out = queue.front();
            queue.pop_front();
            if (deliverable(out)) return true;
        }
        if (quit) {
            out = {0, msg::WM_QUIT, static_cast<wparam>(static_cast<std::intptr_t>(*quit)), 0};
            quit.reset();
            return false;
        }
        if (display != nullptr) {
            read_events();
            if (!queue.empty()) continue;
            for (auto& [window, record] : windows) {
                if (record.full_screen) grab_input(window, record);
            }
        }
        // Timers come last, as on the platform, and a late one fires once, not once per period.
        const steady::time_point now = steady::now();
        timer* next = earliest_timer();
        if (next != nullptr && next->due <= now) {
            next->due = now + next->interval;
            out = {next->window, msg::WM_TIMER, next->id, 0};
            return true;
        }
        if (display != nullptr) XFlush(display);
        pollfd connection{display != nullptr ? ConnectionNumber(display) : -1, POLLIN, 0};
        const int wait = next == nullptr
                             ? -1
                             : static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(next->due - now).count());
        poll(&connection, 1, wait);
    }
}

void translate_message(const message&) {}

lresult dispatch_message(const message& m) {
    window_record* record = record_of(m.window);
    if (record == nullptr || record->state == life::gone) return 0;
    const lresult result = record->procedure(m.window, m.number, m.w, m.l);
    if (m.number == msg::WM_NCDESTROY) finish_destruction(static_cast<Window>(m.window), *record);
    return result;
}

// Only the saver's own windows have a queue here; what is meant for others is dropped.
void post_message(window_handle window, std::uint32_t number, wparam w, lparam l) {
    const window_record* record = record_of(window);
    if (window == 0 || (record != nullptr && record->state != life::gone)) queue.push_back({window, number, w, l});
}

lresult send_message(window_handle window, std::uint32_t number, wparam w, lparam l) {
    const window_record* record = record_of(window);
    if (record == nullptr || record->state == life::gone) return 0;
    return record->procedure(window, number, w, l);
}

bool peek_remove_message(window_handle window, std::uint32_t first, std::uint32_t last) {
    const auto match = std::find_if(queue.begin(), queue.end(), [&](const message& m) {
        return (window == 0 || m.window == window) && m.number >= first && m.number <= last;
    });
    if (match != queue.end()) {
        queue.erase(match);
        return true;
    }
    if (msg::WM_TIMER < first || msg::WM_TIMER > last) return false;
    const steady::time_point now = steady::now();
    for (timer& t : timers) {
        if ((window == 0 || t.window == window) && t.due <= now) {
            t.due = now + t.interval;
            return true;
        }
    }
    return false;
}

void post_quit_message(std::int32_t code) { quit = code; }

lresult default_window_procedure(window_handle window, std::uint32_t number, wparam, lparam) {
    if (number == msg::WM_CLOSE) destroy_window(static_cast<Window>(window));
    return 0;
}

void set_timer(window_handle window, std::uintptr_t id, std::uint32_t milliseconds) {
    const std::chrono::milliseconds interval(milliseconds);
    for (timer& t : timers) {
        if (t.window == window && t.id == id) {
            t.interval = interval;
            t.due = steady::now() + interval;
            return;
        }
    }
    timers.push_back({window, id, interval, steady::now() + interval});
}

void kill_timer(window_handle window, std::uintptr_t id) {
    std::erase_if(timers, [&](const timer& t) { return t.window == window && t.id == id; });
}

point cursor_position() {
    if (!x11::open_display()) return {0, 0};
    Window root_return = None;
    Window child = None;
    int x = 0;
    int y = 0;
    int window_x = 0;
    int window_y = 0;
    unsigned int buttons = 0;
    XQueryPointer(display, root(), &root_return, &child, &x, &y, &window_x, &window_y, &buttons);
    return {x, y};
}

void hide_cursor() {
    if (display == nullptr) return;
    for (const auto& [window, record] : windows) {
        if (record.state == life::alive) XDefineCursor(display, window, invisible_cursor());
    }
    XFlush(display);
}

// A window is its own drawable.
device_context get_device_context(window_handle window) { return window; }
void release_device_context(window_handle, device_context) {}
// X fixes a window's visual when it is made, so create_window chose the format already.
void set_gl_pixel_format(device_context) {}

gl_context create_gl_context(device_context dc) {
    if (display == nullptr) return 0;
    const window_record* record = record_of(dc);
    const GLXFBConfig config = record != nullptr ? record->config : choose_config();
    if (config == nullptr) return 0;
    return reinterpret_cast<gl_context>(glXCreateNewContext(display, config, GLX_RGBA_TYPE, nullptr, True));
}

void make_gl_current(device_context dc, gl_context context) {
    if (display == nullptr) return;
    if (context == 0) {
        glXMakeContextCurrent(display, None, None, nullptr);
        return;
    }
    glXMakeContextCurrent(display, static_cast<GLXDrawable>(dc), static_cast<GLXDrawable>(dc),
                          reinterpret_cast<GLXContext>(context));
}

void delete_gl_context(gl_context context) {
    if (display != nullptr && context != 0) glXDestroyContext(display, reinterpret_cast<GLXContext>(context));
}

void swap_buffers(device_context dc) {
    if (display != nullptr) glXSwapBuffers(display, static_cast<GLXDrawable>(dc));
}

}  // namespace platform
