#pragma once
// What the X11 backend makes of an X event: the saver's messages for it, in the order they are
// queued. Pure, so that the table can be checked without a server (and fuzzed). The Wayland
// backend's counterpart is wayland_input_translation.h.
//  [~] emulated: X events as the platform's input and window messages (the table:
//      x11_input_translation.cpp)
#include <X11/Xlib.h>

#include <vector>

#include "platform/platform.h"

namespace x11 {

struct event_context {
    Window saver;         // the saver window, while it lives
    Window parent;        // the window it sits in as a preview; None in full screen
    Atom protocols;       // WM_PROTOCOLS
    Atom delete_window;   // WM_DELETE_WINDOW
};

std::vector<platform::message> translate_event(const XEvent& event, const event_context& context);

}  // namespace x11
