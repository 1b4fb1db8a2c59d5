// The inhibit sources of the session bus (session_bus_inhibits.h).
#include "programs/idle/inhibits/session_bus_inhibits.h"

#include "programs/idle/inhibits/gnome_session_inhibit.h"
#include "programs/idle/inhibits/plasma_policy_agent.h"
#include "programs/idle/services/screensaver_service.h"
#include "programs/idle/shared/dbus_connection.h"

namespace idle {

// Each source is handed to the connection by hold and kept with it, and the connection itself is
// returned as the loop's event source. If no connection opens, no source is made.
std::unique_ptr<posix::event_source> open_session_bus_inhibits(listener& to) {
    std::unique_ptr<dbus_connection> bus = dbus_connection::open(bus_kind::session, to);
    if (!bus) return nullptr;
    bus->hold(std::make_unique<gnome_session_inhibit>(*bus, to));
    bus->hold(std::make_unique<plasma_policy_agent>(*bus, to));
    bus->hold(std::make_unique<screensaver_service>(*bus, to));
    return bus;
}

}  // namespace idle
