// The session bus as an event source of the watcher's loop (session_bus.h).
#include "programs/idle/session_bus.h"

namespace idle {

std::unique_ptr<session_bus> session_bus::open(listener& to) {
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0) return nullptr;
    // Waits for the bus's hello, which sd_bus_open_user leaves for later.
    const char* unique = nullptr;
    if (sd_bus_get_unique_name(bus, &unique) < 0) {
        sd_bus_unref(bus);
        return nullptr;
    }
    return std::unique_ptr<session_bus>(new session_bus(bus, to));
}

session_bus::~session_bus() {
    clients.clear();
    sd_bus_flush_close_unref(bus);
}

bus_slot session_bus::watch_owners(const std::string& arguments, sd_bus_message_handler_t handler, void* data) {
    const std::string match = "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
                              "interface='org.freedesktop.DBus',member='NameOwnerChanged'," + arguments;
    sd_bus_slot* slot = nullptr;
    if (sd_bus_add_match(bus, &slot, match.c_str(), handler, data) < 0) return nullptr;
    return bus_slot(slot);
}

bool read_owner_change(sd_bus_message* signal, owner_change& change) {
    return sd_bus_message_read(signal, "sss", &change.name, &change.old_owner, &change.new_owner) >= 0;
}

std::string session_bus::owner_of(const char* name) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    std::string owner;
    if (sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "GetNameOwner", &error, &reply, "s", name) >= 0) {
        const char* unique = nullptr;
        if (sd_bus_message_read(reply, "s", &unique) >= 0) owner = unique;
    } else if (!sd_bus_is_open(bus)) {
        report_lost();
    }
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    return owner;
}

void session_bus::report_lost() {
    if (gone) return;
    gone = true;
    to.lost("vellomar: the session bus is gone");
}

// Once gone, the descriptor is left out of the wait, so that its hang-up does not wake it again
// and again while the watcher ends.
int session_bus::descriptor() { return gone ? -1 : sd_bus_get_fd(bus); }

void session_bus::read() {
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

void session_bus::before_wait() {
    if (!gone) sd_bus_flush(bus);
}

}  // namespace idle
