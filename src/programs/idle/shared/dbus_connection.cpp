// A D-Bus connection as an event source of the watcher's loop (dbus_connection.h).
#include "programs/idle/shared/dbus_connection.h"

#include <time.h>

#include <cstdint>
#include <cstring>

namespace idle {

namespace {

constexpr bus_method get_name_owner{"org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                    "GetNameOwner"};

// A call's handler is moved out before it runs, so that a handler that replaces its own slot
// (and so frees what the slot holds) does not free itself while it runs.
int reply_came(sd_bus_message* reply, void* data, sd_bus_error*) {
    reply_handler done = std::move(*static_cast<reply_handler*>(data));
    done(reply, sd_bus_message_get_error(reply));
    return 0;
}

void free_handler(void* data) { delete static_cast<reply_handler*>(data); }

}  // namespace

bool timed_out(const sd_bus_error* error) {
    return error != nullptr &&
           (sd_bus_error_has_name(error, SD_BUS_ERROR_TIMEOUT) || sd_bus_error_has_name(error, SD_BUS_ERROR_NO_REPLY));
}

bool read_owner_change(sd_bus_message* signal, owner_change& change) {
    return sd_bus_message_read(signal, "sss", &change.name, &change.old_owner, &change.new_owner) >= 0;
}

std::unique_ptr<dbus_connection> dbus_connection::open(bus_kind kind, listener& to) {
    sd_bus* bus = nullptr;
    if ((kind == bus_kind::session ? sd_bus_open_user(&bus) : sd_bus_open_system(&bus)) < 0) return nullptr;
    // Waits for the bus's Hello, which opening leaves for later.
    const char* unique = nullptr;
    if (sd_bus_get_unique_name(bus, &unique) < 0) {
        sd_bus_unref(bus);
        return nullptr;
    }
    return std::unique_ptr<dbus_connection>(new dbus_connection(bus, kind, to));
}

// What is still queued goes out if the socket takes it now; nothing waits for a peer.
dbus_connection::~dbus_connection() {
    clients.clear();
    sd_bus_close_unref(bus);
}

bus_slot dbus_connection::send(sd_bus_message* message, std::chrono::microseconds timeout, reply_handler done) {
    auto* handler = new reply_handler(std::move(done));
    sd_bus_slot* slot = nullptr;
    const int r = sd_bus_call_async(bus, &slot, message, reply_came, handler, timeout.count());
    sd_bus_message_unref(message);
    if (r < 0) {
        delete handler;
        if (!sd_bus_is_open(bus)) report_lost();
        return nullptr;
    }
    sd_bus_slot_set_destroy_callback(slot, free_handler);
    return bus_slot(slot);
}

bus_slot dbus_connection::get_property(const char* destination, const char* path, const char* interface,
                                       const char* property, reply_handler done) {
    return call({destination, path, "org.freedesktop.DBus.Properties", "Get"}, std::move(done), "ss", interface,
                property);
}

bus_slot dbus_connection::owner_of(const char* name, std::function<void(const std::string&)> done) {
    return call(
        get_name_owner,
        [done = std::move(done)](sd_bus_message* reply, const sd_bus_error* error) {
            const char* unique = nullptr;
            done(error == nullptr && sd_bus_message_read(reply, "s", &unique) >= 0 ? unique : "");
        },
        "s", name);
}

std::string dbus_connection::owner_now(const char* name) {
    sd_bus_message* reply = nullptr;
    std::string owner;
    if (sd_bus_call_method(bus, get_name_owner.destination, get_name_owner.path, get_name_owner.interface,
                           get_name_owner.member, nullptr, &reply, "s", name) >= 0) {
        const char* unique = nullptr;
        if (sd_bus_message_read(reply, "s", &unique) >= 0) owner = unique;
    } else if (!sd_bus_is_open(bus)) {
        report_lost();
    }
    sd_bus_message_unref(reply);
    return owner;
}

bus_slot dbus_connection::watch_owners(const std::string& arguments, sd_bus_message_handler_t handler, void* data) {
    const std::string match = "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
                              "interface='org.freedesktop.DBus',member='NameOwnerChanged'," +
                              arguments;
    sd_bus_slot* slot = nullptr;
    // Asynchronous: the match is the daemon's before any later call of this connection is.
    if (sd_bus_add_match_async(bus, &slot, match.c_str(), handler, nullptr, data) < 0) return nullptr;
    return bus_slot(slot);
}

void dbus_connection::report_lost() {
    if (gone) return;
    gone = true;
    to.lost("vellomar: the " + std::string(which == bus_kind::session ? "session" : "system") + " bus is gone");
}

// Once gone, the descriptor is left out of the wait, so that its hang-up does not wake it again
// and again while the watcher ends.
int dbus_connection::descriptor() { return gone ? -1 : sd_bus_get_fd(bus); }

short dbus_connection::events() {
    const int wanted = gone ? 0 : sd_bus_get_events(bus);
    return static_cast<short>(wanted > 0 ? wanted : POLLIN);
}

void dbus_connection::read() {
    if (gone) return;
    for (;;) {
        const int r = sd_bus_process(bus, nullptr);
        if (r < 0) {
            report_lost();
            return;
        }
        if (r == 0) return;
    }
}

// sd-bus counts its timeouts in microseconds of CLOCK_MONOTONIC; the loop's clock is another.
std::optional<std::chrono::steady_clock::time_point> dbus_connection::wake_at() {
    std::uint64_t due = 0;
    if (gone || sd_bus_get_timeout(bus, &due) < 0 || due == UINT64_MAX) return std::nullopt;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::uint64_t now_us =
        static_cast<std::uint64_t>(now.tv_sec) * 1000000 + static_cast<std::uint64_t>(now.tv_nsec) / 1000;
    const std::uint64_t left = due > now_us ? due - now_us : 0;
    return std::chrono::steady_clock::now() + std::chrono::microseconds(left);
}

}  // namespace idle
