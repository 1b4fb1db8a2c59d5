#pragma once
// What the X11 backend makes of an X event: the saver's messages for it, in the order they are
// queued. Pure, so that the table can be checked without a server (and fuzzed). The Wayland
// backend's counterpart is wayland_input_translation.h.
//  [~] emulated: X events as the platform's input and window messages (the table:
//      x11_input_translation.cpp)
#include <X11/Xlib.h>

#include <bitset>
#include <vector>

#include "platform/platform.h"

namespace x11 {

struct event_context {
    Window saver;        // the saver window, while it lives
    Window parent;       // the window it sits in as a preview; None in full screen
    Atom protocols;      // WM_PROTOCOLS
    Atom delete_window;  // WM_DELETE_WINDOW
};

std::vector<platform::message> translate_event(const XEvent& event, const event_context& context);

// The keys down as far as the saver knows: those held when it took the keyboard (the Enter or the
// shortcut that started it) and those pressed since. With detectable auto-repeat, which the
// connection asks for, the server repeats a held key as presses without releases between them: a
// press of a key that is down already is such a repeat, not a new press, and neither is any
// press of a key held from before the start until it has been let go.
class key_tracker {
public:
    // XQueryKeymap's vector: a bit per key code.
    void note_held(const char (&keymap)[32]);
    // Notes presses and releases; false for a key press that is a repeat, true for any other event.
    bool new_input(const XEvent& event);

private:
    std::bitset<256> down;
};

}  // namespace x11
