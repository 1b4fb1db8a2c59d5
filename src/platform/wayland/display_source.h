#pragma once
// A Wayland connection as a source of the event loop, through libwayland's reading protocol:
// ready the read (handling what another read queued meanwhile) and flush the requests before the
// wait, then read or cancel and handle what came after it. The saver's backend and the idle
// watch's Wayland source each watch their connection with one.
#include <wayland-client.h>

#include <functional>

#include "platform/posix/event_loop.h"

namespace wayland {

class display_source final : public posix_host::event_source {
public:
    // lost: called when the connection is gone or broken by a protocol error; it does not return.
    explicit display_source(std::function<void()> lost) : connection_lost(std::move(lost)) {}

    // The connection to watch, before the source is added to a loop.
    void watch(wl_display* connection) { display = connection; }

    int descriptor() override { return wl_display_get_fd(display); }
    // What has come, read and handled without waiting (a saver whose timers are always due does
    // not wait), and what the handlers asked sent.
    void read() override;
    void before_wait() override;
    void after_wait(bool readable) override;

private:
    void check(int result);

    std::function<void()> connection_lost;
    wl_display* display = nullptr;
};

}  // namespace wayland
