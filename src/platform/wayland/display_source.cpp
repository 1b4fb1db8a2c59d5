// A Wayland connection as a source of the event loop (display_source.h).
#include "platform/wayland/display_source.h"

#include <poll.h>

#include <cerrno>

namespace wayland {

void display_source::check(int result) {
    if (result < 0) connection_lost();
}

// Runs the loop's prepare, poll, read-or-cancel sequence in one call, with a zero poll timeout so
// it never blocks; EAGAIN from the final flush only means the socket is full.
void display_source::read() {
    before_wait();
    pollfd readable{wl_display_get_fd(display), POLLIN, 0};
    after_wait(poll(&readable, 1, 0) > 0);
    if (wl_display_flush(display) < 0 && errno != EAGAIN) connection_lost();
}

// Preparing fails while events are already queued, so those are dispatched first until the read
// can be prepared.
void display_source::before_wait() {
    while (wl_display_prepare_read(display) != 0) check(wl_display_dispatch_pending(display));
    if (wl_display_flush(display) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(display);
        connection_lost();
    }
}

// Each prepared read must end in exactly one read or cancel before dispatching.
void display_source::after_wait(bool readable) {
    if (readable) {
        check(wl_display_read_events(display));
    } else {
        wl_display_cancel_read(display);
    }
    check(wl_display_dispatch_pending(display));
}

}  // namespace wayland
