// The X11 backend's windows: the saver's, the own window of -window, and the windows of others
// that the saver looks at.
//  [x] real: windows (full screen over the screen, or a child of the given window), the own
//      window (titled, of a fixed size that fits the screen), the input focus, finding a window
//      by its class and title (a full-screen one through a selection it owns, see below)
//  [~] emulated: window classes and the destruction's messages, as the platform sends them;
//      sending and dispatching, which call the class's procedure; which windows take messages
//      (the saver's until they are gone), for the message loop
//  [ ] none: dialogs (-1, as a missing template)
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/posix/message_loop.h"
#include "platform/window_styles.h"
#include "platform/x11/x11_backend.h"
#include "platform/x11/x11_screen_fit.h"
#include "platform/x11/x11_state.h"

namespace x11 {

std::map<Window, window_record> windows;

window_record* record_of(platform::window_handle window) {
    const auto it = windows.find(static_cast<Window>(window));
    return it == windows.end() ? nullptr : &it->second;
}

void finish_destruction(Window window, window_record& record) {
    record.state = life::gone;
    posix_host::main_messages().kill_timers_of(window);
}

}  // namespace x11

namespace posix_host {

bool takes_messages(platform::window_handle window) {
    const x11::window_record* record = x11::record_of(window);
    return record != nullptr && record->state != x11::life::gone;
}

}  // namespace posix_host

namespace {

using x11::display;
using x11::life;
using x11::record_of;
using x11::root;
using x11::window_record;
using x11::windows;

std::map<std::string, platform::window_procedure> classes;

// While the X server's own saver is on and a client has given it a window (the idle watch is
// the server's external saver), the server takes the root's topmost child for that window and
// leaves it out of every XQueryTree of the root. A full-screen saver raised over it, as the one
// the watch shows, is that child, so a walk of the tree cannot find it. A full-screen window
// therefore owns a selection named by its class, which the server lets go when the window is
// destroyed, however its client ends; find_window asks for the owner first.
Atom full_screen_selection(const char* class_name) {
    return XInternAtom(display, ("_VELLOMAR_FULL_SCREEN_" + std::string(class_name)).c_str(), False);
}

// Whether the window has that class and title; false for a window that is gone meanwhile.
bool named(Window window, const char* class_name, const char* title) {
    XClassHint hint{};
    if (XGetClassHint(display, window, &hint) == 0) return false;
    char* name = nullptr;
    const bool same = hint.res_class != nullptr && std::string(hint.res_class) == class_name &&
                      XFetchName(display, window, &name) != 0 && std::string(name) == title;
    if (name != nullptr) XFree(name);
    if (hint.res_name != nullptr) XFree(hint.res_name);
    if (hint.res_class != nullptr) XFree(hint.res_class);
    return same;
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
    x11::finish_destruction(window, *record);
    XFlush(display);
}

}  // namespace

namespace x11 {

void end_all_windows() {
    std::vector<Window> alive;
    for (const auto& [window, record] : windows) {
        if (record.state == life::alive) alive.push_back(window);
    }
    for (const Window window : alive) destroy_window(window);
}

std::uint32_t open_own_window(std::int32_t wanted_width, std::int32_t wanted_height) {
    if (!open_display()) return 0;
    const int screen = DefaultScreen(display);
    const auto [width, height] = x11::fit_to_screen({wanted_width, wanted_height},
                                                    {DisplayWidth(display, screen), DisplayHeight(display, screen)});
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
    const GLXFBConfig config = x11::choose_config();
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
    x11::request_failed = false;
    XSetWindowAttributes attributes{};
    attributes.colormap = XCreateColormap(display, x_parent, visual->visual, AllocNone);
    attributes.border_pixel = 0;
    attributes.background_pixel = 0;
    // Input is asked for in full screen only: a preview leaves it to the window it sits in,
    // such as XScreenSaver's, which watches it to end the saver.
    attributes.event_mask = StructureNotifyMask | VisibilityChangeMask;
    if (full_screen) {
        attributes.event_mask |= KeyPressMask | ButtonPressMask | PointerMotionMask | FocusChangeMask;
    }
    // Straight on the root, the window manager stays out: full screen covers everything, and a
    // preview of the root window stands for the desktop's background.
    attributes.override_redirect = x_parent == root() ? True : False;
    if (full_screen) x11::detect_repeats();
    // X takes no empty windows.
    const Window window =
        XCreateWindow(display, x_parent, x, y, static_cast<unsigned>(std::max(width, 1)),
                      static_cast<unsigned>(std::max(height, 1)), 0, visual->depth, InputOutput, visual->visual,
                      CWColormap | CWBorderPixel | CWBackPixel | CWEventMask | CWOverrideRedirect, &attributes);
    XFree(visual);
    XSync(display, False);
    if (window == None || x11::request_failed) return 0;
    XStoreName(display, window, title);
    char instance_name[] = "vellomar";
    std::string class_text = class_name;
    XClassHint hint{instance_name, class_text.data()};
    XSetClassHint(display, window, &hint);
    if (full_screen) XSetSelectionOwner(display, full_screen_selection(class_name), window, CurrentTime);

    x11::watch_visibility(window);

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
        if (full_screen) x11::grab_input(window, record);
    }
    return window;
}

window_handle find_window(const char* class_name, const char* title) {
    if (!x11::open_display()) return 0;
    if (const Window owner = XGetSelectionOwner(display, full_screen_selection(class_name));
        owner != None && named(owner, class_name, title))
        return owner;
    Window root_return = None;
    Window parent_return = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, root(), &root_return, &parent_return, &children, &count) == 0) return 0;
    window_handle found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        if (named(children[i], class_name, title)) found = children[i];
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

// There are no dialog templates.
std::int32_t show_dialog(instance_handle, std::uint32_t, window_handle, dialog_procedure) { return -1; }

lresult default_window_procedure(window_handle window, std::uint32_t number, wparam, lparam) {
    if (number == msg::WM_CLOSE) destroy_window(static_cast<Window>(window));
    return 0;
}

lresult dispatch_message(const message& m) {
    window_record* record = record_of(m.window);
    if (record == nullptr || record->state == life::gone) return 0;
    const lresult result = record->procedure(m.window, m.number, m.w, m.l);
    if (m.number == msg::WM_NCDESTROY) x11::finish_destruction(static_cast<Window>(m.window), *record);
    return result;
}

lresult send_message(window_handle window, std::uint32_t number, wparam w, lparam l) {
    const window_record* record = record_of(window);
    if (record == nullptr || record->state == life::gone) return 0;
    return record->procedure(window, number, w, l);
}

}  // namespace platform
