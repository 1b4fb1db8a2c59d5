#pragma once
// GNOME's idle source: mutter's org.gnome.Mutter.IdleMonitor on the session bus. One idle watch
// for the time asked, which mutter fires each time the user has been idle that long; after it
// fires, one user-active watch, which mutter fires once, on the next input. Nothing is polled:
// both come as WatchFired signals through the session bus's source. Mutter leaving the bus is the
// compositor gone, and the listener hears lost().
#include <cstdint>
#include <memory>
#include <string>

#include "programs/idle/idle_source.h"
#include "programs/idle/session_bus.h"

namespace idle {

// The session bus, as a source of the loop, with the monitor's watches on it; null, with why_not
// set, when there is no session bus or no idle monitor on it.
std::unique_ptr<idle_source> open_gnome_idle(listener& to, std::uint32_t milliseconds, std::string& why_not);

class gnome_idle_monitor final : public bus_client {
public:
    // Null, with why_not set, when no idle monitor is on the bus.
    static std::unique_ptr<gnome_idle_monitor> watch(session_bus& bus, listener& to, std::uint32_t milliseconds,
                                                     std::string& why_not);
    // Mutter itself asked, for the case where the bus has yet to tell of its leaving.
    void confirm();

private:
    gnome_idle_monitor(session_bus& on, listener& reports, std::uint32_t idle_milliseconds)
        : bus(on), to(reports), milliseconds(idle_milliseconds) {}
    static int owner_changed(sd_bus_message* signal, void* self, sd_bus_error* error);
    static int watch_fired(sd_bus_message* signal, void* self, sd_bus_error* error);
    // Each the new watch's id, or 0 when the call failed.
    std::uint32_t add_idle_watch();
    std::uint32_t add_active_watch();
    static std::uint32_t watch_id(int call_result, sd_bus_message* reply);
    void went_idle();

    session_bus& bus;
    listener& to;
    std::uint32_t milliseconds;
    std::string monitor;  // the idle monitor's unique name
    std::uint32_t idle_watch = 0;
    std::uint32_t active_watch = 0;  // 0 while the user is active
    bus_slot owners, fired;
};

}  // namespace idle
