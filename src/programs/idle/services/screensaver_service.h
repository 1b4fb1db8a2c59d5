#pragma once
// org.freedesktop.ScreenSaver, served by the watcher where no desktop has a service of its own:
// browsers and players call its Inhibit while they play and UnInhibit after, on the object
// /org/freedesktop/ScreenSaver or /ScreenSaver. Each inhibit is held until its cookie comes back
// from the same caller or the caller leaves the bus, and the listener hears of each by its cookie,
// with the application and the caller as its holder and the reason given. The rest of the
// interface that clients use: GetActive, SetActive (show the saver now, or end it), GetActiveTime,
// SimulateUserActivity (input) and the ActiveChanged signal.
//
// Whose name it is: GNOME's session manager (org.gnome.SessionManager) and Plasma
// (org.kde.Solid.PowerManagement.PolicyAgent, org.kde.ksmserver) serve it themselves, through
// their own programs, which follow the desktop's inhibits; while any of the three is on the bus the
// watcher neither asks for the name nor keeps it, and follows the desktop's inhibits instead.
// Elsewhere it asks for the name whenever it is free, not queued and letting another program
// take it over; a program that does is left the name, and the inhibits held stay held until their
// callers end them or leave.
#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "programs/idle/idle_source.h"
#include "programs/idle/inhibits/screensaver_inhibits.h"
#include "programs/idle/shared/dbus_connection.h"

namespace idle {

class screensaver_service final : public bus_client, public watch_observer {
public:
    screensaver_service(dbus_connection& on, listener& reports);

    void saver_shown(bool shown) override;

private:
    static const sd_bus_vtable* vtable();
    static int inhibit(sd_bus_message* call, void* self, sd_bus_error* error);
    static int uninhibit(sd_bus_message* call, void* self, sd_bus_error* error);
    static int get_active(sd_bus_message* call, void* self, sd_bus_error* error);
    static int set_active(sd_bus_message* call, void* self, sd_bus_error* error);
    static int get_active_time(sd_bus_message* call, void* self, sd_bus_error* error);
    static int simulate_user_activity(sd_bus_message* call, void* self, sd_bus_error* error);
    static int caller_left(sd_bus_message* signal, void* self, sd_bus_error* error);
    static int desktop_changed(sd_bus_message* signal, void* self, sd_bus_error* error);
    static int name_changed(sd_bus_message* signal, void* self, sd_bus_error* error);
    void desktop_service(const std::string& name, bool present);
    // Asks for the name, or gives it back, as the desktop's services and the name's owner now say.
    void decide();
    void ended(std::uint32_t cookie);

    dbus_connection& bus;
    listener& to;
    screensaver_inhibits inhibits;
    std::set<std::string> desktop;  // the desktop services on the bus now
    int unanswered = 0;             // of the questions at the start: who owns each desktop service
    bool name_free = false;
    bool asked = false;    // the name is the watcher's, or asked for
    bool serving = false;  // the name is the watcher's
    std::optional<std::chrono::steady_clock::time_point> shown_since;
    bus_slot callers_leaving, name_owners, long_path, short_path, asking, requesting, releasing;
    bus_slot desktop_watch[3], desktop_asked[3];
};

}  // namespace idle
