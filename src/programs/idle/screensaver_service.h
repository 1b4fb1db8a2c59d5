#pragma once
// org.freedesktop.ScreenSaver, served by the watcher where no other program owns the name on the
// session bus: browsers and players call its Inhibit while they play and UnInhibit after, on the
// object /org/freedesktop/ScreenSaver or /ScreenSaver. An inhibit is held until its cookie comes
// back from the same caller or the caller leaves the bus; while any is held the listener hears
// inhibited_changed("org.freedesktop.ScreenSaver", true).
#include <memory>

#include "programs/idle/idle_source.h"
#include "programs/idle/screensaver_inhibits.h"
#include "programs/idle/dbus_connection.h"

namespace idle {

class screensaver_service final : public bus_client {
public:
    // Null when another program owns the name, whose inhibits are then its own business. The
    // name is the connection's until it closes.
    static std::unique_ptr<screensaver_service> serve(dbus_connection& bus, listener& to);

private:
    explicit screensaver_service(listener& reports) : to(reports) {}
    static const sd_bus_vtable* vtable();
    static int inhibit(sd_bus_message* call, void* self, sd_bus_error* error);
    static int uninhibit(sd_bus_message* call, void* self, sd_bus_error* error);
    static int owner_changed(sd_bus_message* signal, void* self, sd_bus_error* error);
    void report(bool was_inhibited);

    listener& to;
    screensaver_inhibits inhibits;
    bus_slot callers_leaving, long_path, short_path, name;
};

}  // namespace idle
