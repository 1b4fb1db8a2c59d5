#pragma once
// The seam on Xlib and GLX, one file per concern, under the names the Wayland backend gives the
// same concerns (docs/architecture.md lists them side by side). Windows are X windows and
// handles are their ids.
//   x11_connection.cpp             the connection to the server, its loss, the process's end
//   x11_screen.cpp                 the screen's metrics: the root window is the virtual screen
//   x11_screen_fit.{h,cpp}         the size of the own window on a small screen (pure)
//   x11_window.cpp                 windows, their records, the own window of -window; sending
//                                  and dispatching to them
//   x11_events.cpp                 the connection as the message loop's event source; input
//                                  grabs and the cursor
//   x11_visibility.cpp             whether the saver's windows are seen, which paces drawing
//   x11_input_translation.{h,cpp}  X events to the saver's messages (pure)
//   x11_opengl.cpp                 GLX: the frame-buffer configuration, contexts and swaps
//  [x] from posix/: clocks, sleep, threads, plain-byte command lines, the crash guard on signals
//  [~] from posix/: the message queue and the timers (message_loop, on the event loop), the stored
//      command line; from linux/: SIGTERM and SIGINT (end_signals)
//  [ ] none: modules, registry and input methods from posix/ answer "none"
//
// This header is what those files share, and is the backend's own: nothing outside
// src/platform/x11/ includes it.
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <map>

#include "platform/platform.h"

namespace x11 {

enum class life { alive, ending, gone };

struct window_record {
    platform::window_procedure procedure = nullptr;
    Window parent = None;  // the window it was made in; None for full screen
    GLXFBConfig config = nullptr;
    bool full_screen = false;
    bool grabbed = false;
    bool viewable = true;      // it and every window it sits in are mapped
    bool obscured = false;     // fully, by other windows
    life state = life::alive;  // ending: destroyed on the server, WM_DESTROY still queued
};

// x11_connection.cpp: the connection, open once open_display() has succeeded.
extern Display* display;
extern Atom protocols_atom;
extern Atom delete_window_atom;
// Requests about windows that another client may destroy at any moment fail now and then; the
// default handler would end the process for it. Where a failure matters, the caller syncs, clears
// the mark, makes its requests and syncs again.
extern bool request_failed;
Window root();

// x11_window.cpp: the saver's windows. Records stay after destruction, marked gone.
extern std::map<Window, window_record> windows;
window_record* record_of(platform::window_handle window);
// The end of a destruction, after WM_NCDESTROY: the record is gone and so are its timers.
void finish_destruction(Window window, window_record& record);
// Destroys every window of the saver that is alive, as SIGTERM or SIGINT asks.
void end_all_windows();

// x11_events.cpp: the connection's events go to the message loop from when it opens.
void watch_connection();
// A full-screen saver's: a held key's repeats come as presses alone.
void detect_repeats();
// Another client may hold the keyboard or the pointer for a moment; the loop tries again while
// it has nothing else to do.
void grab_input(Window window, window_record& record);

// x11_visibility.cpp: a window is shown while viewable and not fully obscured; its timers are
// held otherwise. watch_visibility asks for the events that tell it, on the window's ancestors
// too, since a window the saver sits in can be unmapped; note_visibility reads them.
void watch_visibility(Window window);
void note_visibility(const XEvent& event);

// x11_opengl.cpp
GLXFBConfig choose_config();

}  // namespace x11
