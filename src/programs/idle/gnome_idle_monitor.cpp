// GNOME's idle source, mutter's D-Bus idle monitor (gnome_idle_monitor.h).
#include "programs/idle/gnome_idle_monitor.h"

namespace idle {
namespace {

constexpr const char* monitor_name = "org.gnome.Mutter.IdleMonitor";
// The monitor of every input device together; the others are one device's each.
constexpr const char* monitor_path = "/org/gnome/Mutter/IdleMonitor/Core";

// The session bus as the loop's source, with mutter's monitor on it as the server to confirm.
class gnome_idle_source final : public idle_source {
public:
    gnome_idle_source(std::unique_ptr<session_bus> on, gnome_idle_monitor& watching)
        : bus(std::move(on)), monitor(watching) {}

    int descriptor() override { return bus->descriptor(); }
    void read() override { bus->read(); }
    void before_wait() override { bus->before_wait(); }
    void confirm_server() override { monitor.confirm(); }
    const char* name() const override { return monitor_name; }

private:
    std::unique_ptr<session_bus> bus;
    gnome_idle_monitor& monitor;  // held by the bus
};

}  // namespace

std::unique_ptr<idle_source> open_gnome_idle(listener& to, std::uint32_t milliseconds, std::string& why_not) {
    std::unique_ptr<session_bus> bus = session_bus::open(to);
    if (!bus) {
        why_not = "no session bus";
        return nullptr;
    }
    std::unique_ptr<gnome_idle_monitor> monitor = gnome_idle_monitor::watch(*bus, to, milliseconds, why_not);
    if (!monitor) return nullptr;
    gnome_idle_monitor& held = *monitor;
    bus->hold(std::move(monitor));
    return std::make_unique<gnome_idle_source>(std::move(bus), held);
}

std::unique_ptr<gnome_idle_monitor> gnome_idle_monitor::watch(session_bus& bus, listener& to,
                                                             std::uint32_t milliseconds, std::string& why_not) {
    std::unique_ptr<gnome_idle_monitor> source(new gnome_idle_monitor(bus, to, milliseconds));
    source->owners = bus.watch_owners(std::string("arg0='") + monitor_name + "'", owner_changed, source.get());
    sd_bus_slot* slot = nullptr;
    if (sd_bus_match_signal(bus.get(), &slot, nullptr, monitor_path, monitor_name, "WatchFired", watch_fired,
                            source.get()) >= 0)
        source->fired.reset(slot);
    source->monitor = bus.owner_of(monitor_name);
    if (source->monitor.empty() || (source->idle_watch = source->add_idle_watch()) == 0) {
        why_not = "no org.gnome.Mutter.IdleMonitor on the session bus";
        return nullptr;
    }
    return source;
}

std::uint32_t gnome_idle_monitor::add_idle_watch() {
    sd_bus_message* reply = nullptr;
    const int r = sd_bus_call_method(bus.get(), monitor.c_str(), monitor_path, monitor_name, "AddIdleWatch", nullptr,
                                     &reply, "t", std::uint64_t{milliseconds});
    return watch_id(r, reply);
}

std::uint32_t gnome_idle_monitor::add_active_watch() {
    sd_bus_message* reply = nullptr;
    const int r = sd_bus_call_method(bus.get(), monitor.c_str(), monitor_path, monitor_name, "AddUserActiveWatch",
                                     nullptr, &reply, "");
    return watch_id(r, reply);
}

std::uint32_t gnome_idle_monitor::watch_id(int call_result, sd_bus_message* reply) {
    std::uint32_t id = 0;
    if (call_result >= 0 && sd_bus_message_read(reply, "u", &id) < 0) id = 0;
    sd_bus_message_unref(reply);
    return id;
}

// A call to a peer that has just gone waits until the bus has seen it go, and fails; one that is
// only slow to answer (a hung mutter) still owns the name after the call's timeout.
void gnome_idle_monitor::confirm() {
    if (sd_bus_call_method(bus.get(), monitor.c_str(), monitor_path, "org.freedesktop.DBus.Peer", "Ping", nullptr,
                           nullptr, "") >= 0)
        return;
    if (bus.owner_of(monitor_name) != monitor) to.lost("vellomar: mutter's idle monitor is gone");
}

int gnome_idle_monitor::owner_changed(sd_bus_message* signal, void* self, sd_bus_error*) {
    auto& source = *static_cast<gnome_idle_monitor*>(self);
    owner_change change;
    if (!read_owner_change(signal, change)) return 0;
    if (source.monitor == change.old_owner) source.to.lost("vellomar: mutter's idle monitor is gone");
    return 0;
}

int gnome_idle_monitor::watch_fired(sd_bus_message* signal, void* self, sd_bus_error*) {
    auto& source = *static_cast<gnome_idle_monitor*>(self);
    const char* sender = sd_bus_message_get_sender(signal);
    std::uint32_t id = 0;
    if (sender == nullptr || source.monitor != sender || sd_bus_message_read(signal, "u", &id) < 0) return 0;
    if (id != 0 && id == source.idle_watch && source.active_watch == 0) {
        source.went_idle();
    } else if (id != 0 && id == source.active_watch) {
        source.active_watch = 0;
        source.to.idle_changed(false);
    }
    return 0;
}

void gnome_idle_monitor::went_idle() {
    active_watch = add_active_watch();
    to.idle_changed(true);
    // Input between the idle watch firing and the active watch's arming fires no active watch:
    // an idle time below the one asked tells of it.
    sd_bus_message* reply = nullptr;
    std::uint64_t idle_time = milliseconds;
    if (sd_bus_call_method(bus.get(), monitor.c_str(), monitor_path, monitor_name, "GetIdletime", nullptr, &reply, "") >=
            0 &&
        sd_bus_message_read(reply, "t", &idle_time) < 0)
        idle_time = milliseconds;
    sd_bus_message_unref(reply);
    if (idle_time < milliseconds && active_watch != 0) {
        sd_bus_call_method(bus.get(), monitor.c_str(), monitor_path, monitor_name, "RemoveWatch", nullptr, nullptr,
                           "u", active_watch);
        active_watch = 0;
        to.idle_changed(false);
    }
}

}  // namespace idle
