// The X11 backend's connection to the server and what the process knows beside its windows.
//  [x] real: the connection (opened once, from DISPLAY), the screen's size as the virtual
//      screen, the command line that main hands over, the process's end
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "platform/platform.h"
#include "platform/window_styles.h"
#include "platform/x11/x11_backend.h"
#include "platform/x11/x11_state.h"

namespace {

using x11::display;

std::string raw_command_line = "vellomar";

int note_error(Display*, XErrorEvent*) {
    x11::request_failed = true;
    return 0;
}

// Xlib's own handler would end the process through exit(), running the static destructors and
// the GL driver's clean-up against a server that is gone while the pacing thread runs on.
int connection_lost(Display* lost) {
    std::fprintf(stderr, "vellomar: lost the connection to the X server %s\n", DisplayString(lost));
    _exit(255);
}

}  // namespace

namespace x11 {

Display* display = nullptr;
Atom protocols_atom = None;
Atom delete_window_atom = None;
bool request_failed = false;

Window root() { return DefaultRootWindow(display); }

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

}  // namespace x11

namespace platform {

const char* command_line() { return raw_command_line.c_str(); }

void exit_process(std::int32_t code) {
    // Requests still in Xlib's buffer, such as raising the saver that already ran, go out first.
    if (display != nullptr) XSync(display, False);
    std::exit(code);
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

}  // namespace platform
