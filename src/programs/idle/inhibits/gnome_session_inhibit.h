#pragma once
// GNOME's session manager as an inhibit source: its InhibitedActions property holds the idle flag
// while any program inhibits idleness through it (gnome-session-inhibit, GNOME's players, the
// settings daemon on behalf of org.freedesktop.ScreenSaver's callers). While the flag holds, each
// inhibitor of idleness is told as an inhibit of its own, by its object path, with its
// application and its reason (gnome_session_inhibitors.h); a manager that does not list them is
// told as one inhibit with no holder. All end when the flag does, or when the session manager
// leaves the bus; a session manager that comes later is watched from then on. Nothing waits for
// the session manager's answers: one that stops answering holds nothing up.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "programs/idle/idle_source.h"
#include "programs/idle/inhibits/gnome_session_inhibitors.h"
#include "programs/idle/shared/dbus_connection.h"

namespace idle {

class gnome_session_inhibit final : public bus_client {
public:
    gnome_session_inhibit(dbus_connection& on, listener& reports);

private:
    static int owner_changed(sd_bus_message* signal, void* self, sd_bus_error* error);
    static int properties_changed(sd_bus_message* signal, void* self, sd_bus_error* error);
    static int inhibitors_changed(sd_bus_message* signal, void* self, sd_bus_error* error);
    bool from_manager(sd_bus_message* signal) const;
    // The session manager's unique name now, empty when there is none.
    void follow(const std::string& unique);
    void read_actions();
    void list_inhibitors();
    void flag(bool idle_inhibited);
    // What holds now, from the flag and the last listing; held while a listing is in flight.
    void publish();

    dbus_connection& bus;
    listener& to;
    std::string owner;  // the session manager's unique name, empty while there is none
    bool inhibited = false;
    std::optional<std::map<std::string, inhibit>> listed;  // none when the manager did not list them
    std::map<std::string, inhibit> held;
    gnome_session_inhibitors inhibitors{bus};
    bus_slot owners, changes, added, removed, asking_owner, reading;
};

}  // namespace idle
