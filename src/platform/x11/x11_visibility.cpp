// Whether the X11 backend's windows are seen, for the message loop, which holds a window's timers
// while it is not: a window is seen while it and the windows it sits in are mapped and it is not
// fully obscured.
//  [x] real: the map state of the window and its ancestors, including foreign ones (-window-id,
//      -root), and its visibility, from the server's events
//  [ ] none: a window manager that reparents the window later: its new frame is not watched
#include <X11/Xlib.h>

#include "platform/posix/message_loop.h"
#include "platform/x11/x11_state.h"

namespace x11 {

void watch_visibility(Window window) {
    // Only the ancestors' own map changes: selecting them adds to this client's mask on windows
    // it does not own, and asks nothing that would change what other clients get.
    Window at = window;
    for (;;) {
        Window root_return = None;
        Window parent = None;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, at, &root_return, &parent, &children, &count) == 0) return;
        if (children != nullptr) XFree(children);
        if (parent == None || parent == root_return) return;
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, parent, &attributes) == 0) return;
        XSelectInput(display, parent, attributes.your_event_mask | StructureNotifyMask);
        at = parent;
    }
}

void note_visibility(const XEvent& event) {
    if (event.type == VisibilityNotify) {
        if (window_record* record = record_of(event.xvisibility.window)) {
            record->obscured = event.xvisibility.state == VisibilityFullyObscured;
        }
    } else if (event.type == MapNotify || event.type == UnmapNotify) {
        // The events come from the saver's windows and their ancestors alone, and seldom.
        for (auto& [window, record] : windows) {
            if (record.state != life::alive) continue;
            XWindowAttributes attributes;
            record.viewable = XGetWindowAttributes(display, window, &attributes) != 0 &&
                              attributes.map_state == IsViewable;
        }
    }
}

}  // namespace x11

namespace posix_host {

bool shown(platform::window_handle window) {
    const x11::window_record* record = x11::record_of(window);
    return record == nullptr || (record->viewable && !record->obscured);
}

}  // namespace posix_host
