#pragma once
// GNOME's idle source: mutter's org.gnome.Mutter.IdleMonitor on the session bus. One idle watch
// for the time asked, which mutter fires each time the user has been idle that long; after it
// fires, one user-active watch, which mutter fires once, on the next input. Nothing is polled:
// both come as WatchFired signals through the session bus's source, and every call to mutter but
// confirm's bounded ping is asynchronous, so a mutter that stops answering holds nothing up. Mutter leaving the bus is
// the compositor gone, and the listener hears lost().
#include <cstdint>
#include <memory>
#include <string>

#include "programs/idle/idle_source.h"
#include "programs/idle/shared/dbus_connection.h"

namespace idle {

// The session bus, as a source of the loop, with the monitor's watches on it; null, with why_not
// set, when there is no session bus or no idle monitor on it.
std::unique_ptr<idle_source> open_gnome_idle(listener& to, std::uint32_t milliseconds, std::string& why_not);

class gnome_idle_monitor final : public bus_client {
public:
    // Null, with why_not set, when the bus daemon names no owner of the idle monitor; the watch
    // itself is asked for afterwards.
    static std::unique_ptr<gnome_idle_monitor> watch(dbus_connection& bus, listener& to, std::uint32_t milliseconds,
                                                     std::string& why_not);
    // For the case where the bus has yet to tell of mutter's leaving: mutter is gone when a ping
    // fails and the bus daemon no longer names it the monitor's owner. The ping waits half a
    // second at most, so that a stopped mutter holds the watch up no longer.
    void confirm();

private:
    gnome_idle_monitor(dbus_connection& on, listener& reports, std::uint32_t idle_milliseconds)
        : bus(on), to(reports), milliseconds(idle_milliseconds) {}
    static int owner_changed(sd_bus_message* signal, void* self, sd_bus_error* error);
    static int watch_fired(sd_bus_message* signal, void* self, sd_bus_error* error);
    bus_slot call(const char* member, reply_handler done, const char* types = "", std::uint32_t id = 0);
    void add_idle_watch();
    void went_idle();
    void armed(std::uint32_t id);
    void check_idle_time(std::uint64_t idle_time);
    void back();
    // A call that failed: again, when mutter only did not answer in time; otherwise mutter gone,
    // or a refusal, each the end of the watch.
    void failed(const char* member, const sd_bus_error* error, void (gnome_idle_monitor::*again)());

    dbus_connection& bus;
    listener& to;
    std::uint32_t milliseconds;
    std::string monitor;  // the idle monitor's unique name
    std::uint32_t idle_watch = 0;
    // Between the idle watch's firing and the next input: the user-active watch, 0 until mutter
    // has answered for it.
    bool idle = false;
    std::uint32_t active_watch = 0;
    bus_slot owners, fired, adding, arming, asking_idle_time, removing, owner_asked;
};

}  // namespace idle
