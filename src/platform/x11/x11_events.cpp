// The X11 backend's events: the connection as a source of the event loop, and the input that full
// screen takes for itself. X queues only the server's events and keeps no timers, so the message
// loop (posix/message_loop) keeps the saver's messages and timers, and the event loop waits for
// whichever comes first, an X event or a timer, with one poll that includes the connection.
//  [x] real: input grabs in full screen (tried again while the loop has nothing else to do), the
//      pointer's position, the cursor (an invisible one on each window of the saver)
//  [~] emulated: X events become the saver's messages (x11_input_translation), queued for every
//      window of the saver that is still alive
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/posix/message_loop.h"
#include "platform/x11/x11_backend.h"
#include "platform/x11/x11_input_translation.h"
#include "platform/x11/x11_state.h"

namespace {

using x11::display;
using x11::life;
using x11::root;
using x11::windows;

x11::key_tracker keys;

class connection_source final : public posix_host::event_source {
public:
    int descriptor() override { return ConnectionNumber(display); }

    void read() override {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            x11::note_visibility(event);
            if (!keys.new_input(event)) continue;
            for (auto& [window, record] : windows) {
                if (record.state != life::alive) continue;
                const x11::event_context context{window, record.parent, x11::protocols_atom, x11::delete_window_atom};
                for (const platform::message& m : x11::translate_event(event, context)) {
                    if (m.number == msg::WM_DESTROY) record.state = life::ending;
                    posix_host::main_messages().queue(m);
                }
            }
        }
    }

    void before_wait() override { XFlush(display); }
};

connection_source connection;

// Grabs that failed (another client held the input) are tried again whenever the loop has
// nothing else to do.
void grab_again() {
    for (auto& [window, record] : windows) {
        if (record.full_screen) x11::grab_input(window, record);
    }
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

}  // namespace

namespace x11 {

void watch_connection() {
    posix_host::main_loop().add_source(connection);
    posix_host::main_messages().when_nothing_queued(grab_again);
}

// Repeats of a held key as presses alone, which the key tracker tells from new presses; the usual
// release and press of each repeat would read as a key let go and pressed again. Asked before the
// full-screen window is made, so that no repeat reaches it the old way; a preview or -root, which
// keys do not end, does without it.
void detect_repeats() { XkbSetDetectableAutoRepeat(display, True, nullptr); }

void grab_input(Window window, window_record& record) {
    if (record.grabbed || record.state != life::alive) return;
    const bool keyboard = XGrabKeyboard(display, window, False, GrabModeAsync, GrabModeAsync, CurrentTime) ==
                          GrabSuccess;
    // No cursor of the grab's own: the window's shows, which hide_cursor makes invisible.
    const bool pointer = XGrabPointer(display, window, False, ButtonPressMask | PointerMotionMask, GrabModeAsync,
                                      GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
    record.grabbed = keyboard && pointer;
    if (keyboard) {
        char held[32];
        XQueryKeymap(display, held);
        keys.note_held(held);
    }
}

}  // namespace x11

namespace platform {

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

}  // namespace platform
