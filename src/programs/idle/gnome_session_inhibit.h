#pragma once
// GNOME's session manager as an inhibit source: its InhibitedActions property holds the idle flag
// while any program inhibits idleness through it (gnome-session-inhibit, GNOME's players, the
// settings daemon on behalf of org.freedesktop.ScreenSaver's callers). The listener hears
// inhibited_changed("gnome-session", ...) as the flag changes, and false when the session manager
// leaves the bus; a session manager that comes later is watched from then on. Its owner and its
// flag are asked for without waiting: a session manager that stops answering holds nothing up.
#include <cstdint>
#include <string>

#include "programs/idle/idle_source.h"
#include "programs/idle/dbus_connection.h"

namespace idle {

class gnome_session_inhibit final : public bus_client {
public:
    gnome_session_inhibit(dbus_connection& on, listener& reports);

private:
    static int owner_changed(sd_bus_message* signal, void* self, sd_bus_error* error);
    static int properties_changed(sd_bus_message* signal, void* self, sd_bus_error* error);
    // The session manager's unique name now, empty when there is none.
    void follow(const std::string& unique);
    void read_actions();
    void report(std::uint32_t actions);

    dbus_connection& bus;
    listener& to;
    std::string owner;  // the session manager's unique name, empty while there is none
    bool inhibited = false;
    bus_slot owners, changes, asking_owner, reading;
};

}  // namespace idle
