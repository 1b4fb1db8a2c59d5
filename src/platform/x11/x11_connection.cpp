// The X11 backend's connection to the server.
//  [x] real: the connection (opened once, from DISPLAY), the root window, the process's end with
//      the requests that Xlib still buffers sent first
//  [~] emulated: a failed request is marked (request_failed) instead of ending the process, as a
//      call on the platform fails alone; a lost connection ends the process with 255 and one line
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/linux/end_signals.h"
#include "platform/platform.h"
#include "platform/x11/x11_backend.h"
#include "platform/x11/x11_state.h"

namespace {

using x11::display;

int note_error(Display*, XErrorEvent*) {
    x11::request_failed = true;
    return 0;
}

bool loss_reported_by_parent = false;

// Xlib's own handler would end the process through exit(), running the static destructors and
// the GL driver's clean-up against a server that is gone while the pacing thread runs on.
int connection_lost(Display* lost) {
    if (!loss_reported_by_parent) {
        std::fprintf(stderr, "vellomar: lost the connection to the X server %s\n", DisplayString(lost));
    }
    _exit(255);
}

}  // namespace

namespace x11 {

Display* display = nullptr;
Atom protocols_atom = None;
Atom delete_window_atom = None;
bool request_failed = false;

Window root() { return DefaultRootWindow(display); }

void leave_loss_report_to_parent() { loss_reported_by_parent = true; }

bool open_display() {
    if (display == nullptr) {
        display = XOpenDisplay(nullptr);
        if (display == nullptr) return false;
        XSetErrorHandler(note_error);
        XSetIOErrorHandler(connection_lost);
        protocols_atom = XInternAtom(display, "WM_PROTOCOLS", False);
        delete_window_atom = XInternAtom(display, "WM_DELETE_WINDOW", False);
        watch_connection();
        linux_host::watch_end_signals(end_all_windows);
    }
    return true;
}

std::uint32_t root_window() { return open_display() ? static_cast<std::uint32_t>(root()) : 0; }

}  // namespace x11

namespace platform {

void exit_process(std::int32_t code) {
    // Requests still in Xlib's buffer, such as raising the saver that already ran, go out first.
    if (display != nullptr) XSync(display, False);
    std::exit(code);
}

}  // namespace platform
