// GNOME's idle source, mutter's D-Bus idle monitor (gnome_idle_monitor.h).
#include "programs/idle/idle_time/gnome_idle_monitor.h"

#include <chrono>

namespace idle {
namespace {

constexpr const char* monitor_name = "org.gnome.Mutter.IdleMonitor";
// The monitor of every input device together; the others are one device's each.
constexpr const char* monitor_path = "/org/gnome/Mutter/IdleMonitor/Core";
constexpr const char* gone_line = "vellomar: mutter's idle monitor is gone";
constexpr std::chrono::milliseconds confirm_timeout{500};

// The session bus as the loop's source, with mutter's monitor on it as the server to confirm.
class gnome_idle_source final : public idle_source {
public:
    gnome_idle_source(std::unique_ptr<dbus_connection> on, gnome_idle_monitor& watching)
        : bus(std::move(on)), monitor(watching) {}

    int descriptor() override { return bus->descriptor(); }
    short events() override { return bus->events(); }
    void read() override { bus->read(); }
    std::optional<std::chrono::steady_clock::time_point> wake_at() override { return bus->wake_at(); }
    void confirm_server() override { monitor.confirm(); }
    const char* name() const override { return monitor_name; }

private:
    std::unique_ptr<dbus_connection> bus;
    gnome_idle_monitor& monitor;  // held by the bus
};

std::uint32_t read_id(sd_bus_message* reply) {
    std::uint32_t id = 0;
    return sd_bus_message_read(reply, "u", &id) >= 0 ? id : 0;
}

}  // namespace

std::unique_ptr<idle_source> open_gnome_idle(listener& to, std::uint32_t milliseconds, std::string& why_not) {
    std::unique_ptr<dbus_connection> bus = dbus_connection::open(bus_kind::session, to);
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

// Whether mutter is there is the bus daemon's answer, which a mutter that has stopped cannot hold
// up; mutter is asked for its watch afterwards, without waiting.
std::unique_ptr<gnome_idle_monitor> gnome_idle_monitor::watch(dbus_connection& bus, listener& to,
                                                              std::uint32_t milliseconds, std::string& why_not) {
    std::unique_ptr<gnome_idle_monitor> source(new gnome_idle_monitor(bus, to, milliseconds));
    source->owners = bus.watch_owners(std::string("arg0='") + monitor_name + "'", owner_changed, source.get());
    sd_bus_slot* slot = nullptr;
    if (sd_bus_match_signal_async(bus.get(), &slot, nullptr, monitor_path, monitor_name, "WatchFired", watch_fired,
                                  nullptr, source.get()) >= 0)
        source->fired.reset(slot);
    source->monitor = bus.owner_now(monitor_name);
    if (source->monitor.empty()) {
        why_not = "no org.gnome.Mutter.IdleMonitor on the session bus";
        return nullptr;
    }
    source->add_idle_watch();
    return source;
}

bus_slot gnome_idle_monitor::call(const char* member, reply_handler done, const char* types, std::uint32_t id) {
    return bus.call({monitor.c_str(), monitor_path, monitor_name, member}, std::move(done), types, id);
}

void gnome_idle_monitor::add_idle_watch() {
    const auto done = [this](sd_bus_message* reply, const sd_bus_error* error) {
        if (error != nullptr) return failed("AddIdleWatch", error, &gnome_idle_monitor::add_idle_watch);
        idle_watch = read_id(reply);
    };
    adding =
        bus.call({monitor.c_str(), monitor_path, monitor_name, "AddIdleWatch"}, done, "t", std::uint64_t{milliseconds});
}

void gnome_idle_monitor::went_idle() {
    active_watch = 0;
    arming = call("AddUserActiveWatch", [this](sd_bus_message* reply, const sd_bus_error* error) {
        if (error != nullptr) return failed("AddUserActiveWatch", error, &gnome_idle_monitor::went_idle);
        armed(read_id(reply));
    });
}

// Input between the idle watch's firing and the active watch's arming fires no active watch: an
// idle time below the one asked tells of it.
void gnome_idle_monitor::armed(std::uint32_t id) {
    active_watch = id;
    asking_idle_time = call("GetIdletime", [this, id](sd_bus_message* reply, const sd_bus_error* error) {
        std::uint64_t idle_time = 0;
        if (error != nullptr || sd_bus_message_read(reply, "t", &idle_time) < 0 || !idle || active_watch != id) return;
        if (idle_time >= milliseconds) return;
        removing = call(
            "RemoveWatch", [](sd_bus_message*, const sd_bus_error*) {}, "u", id);
        back();
    });
}

void gnome_idle_monitor::back() {
    idle = false;
    active_watch = 0;
    arming.reset();
    asking_idle_time.reset();
    to.idle_changed(false);
}

void gnome_idle_monitor::failed(const char* member, const sd_bus_error* error, void (gnome_idle_monitor::*again)()) {
    if (timed_out(error)) return (this->*again)();
    const std::string why = std::string("vellomar: mutter's idle monitor refused ") + member + ": " +
                            (error->message != nullptr ? error->message : error->name);
    owner_asked = bus.owner_of(monitor_name,
                               [this, why](const std::string& owner) { to.lost(owner == monitor ? why : gone_line); });
}

// Mutter asked, for at most confirm_timeout: a mutter that has gone is known to the bus daemon by
// the time it answers for it, which the daemon's own record of the owner may not be yet; a
// stopped one costs the wait and is still the owner. The one wait on a peer, kept far below the
// second that SIGTERM may take.
void gnome_idle_monitor::confirm() {
    sd_bus_message* ping = nullptr;
    if (sd_bus_message_new_method_call(bus.get(), &ping, monitor.c_str(), monitor_path, "org.freedesktop.DBus.Peer",
                                       "Ping") < 0)
        return;
    const int answered =
        sd_bus_call(bus.get(), ping, std::chrono::microseconds(confirm_timeout).count(), nullptr, nullptr);
    sd_bus_message_unref(ping);
    if (answered < 0 && bus.owner_now(monitor_name) != monitor) to.lost(gone_line);
}

int gnome_idle_monitor::owner_changed(sd_bus_message* signal, void* self, sd_bus_error*) {
    auto& source = *static_cast<gnome_idle_monitor*>(self);
    owner_change change;
    if (!read_owner_change(signal, change)) return 0;
    if (source.monitor == change.old_owner) source.to.lost(gone_line);
    return 0;
}

int gnome_idle_monitor::watch_fired(sd_bus_message* signal, void* self, sd_bus_error*) {
    auto& source = *static_cast<gnome_idle_monitor*>(self);
    const char* sender = sd_bus_message_get_sender(signal);
    std::uint32_t id = 0;
    if (sender == nullptr || source.monitor != sender || sd_bus_message_read(signal, "u", &id) < 0 || id == 0) return 0;
    if (id == source.idle_watch && !source.idle) {
        source.idle = true;
        source.to.idle_changed(true);
        source.went_idle();
    } else if (source.idle && id == source.active_watch) {
        source.back();
    }
    return 0;
}

}  // namespace idle
