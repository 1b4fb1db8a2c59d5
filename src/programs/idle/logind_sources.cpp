// logind's sources on the system bus (logind_sources.h).
#include "programs/idle/logind_sources.h"

#include <cstdio>

#include "programs/idle/idle_time/logind_session.h"
#include "programs/idle/inhibits/logind_inhibits.h"
#include "programs/idle/shared/dbus_connection.h"
#include "programs/idle/shared/logind_properties.h"

namespace idle {

std::unique_ptr<posix::event_source> open_logind(listener& to) {
    std::unique_ptr<dbus_connection> bus = dbus_connection::open(bus_kind::system, to);
    // The owner is asked at once. With no connection, or no owner of logind's name, the message is
    // printed and null is returned; the connection, if one opened, is closed as bus goes out of
    // scope.
    if (!bus || bus->owner_now(logind).empty()) {
        std::fprintf(stderr, "vellomar: no logind on the system bus: sleep, the session's turn and logind's idle "
                             "inhibits are not followed\n");
        return nullptr;
    }
    auto session = std::make_unique<logind_session>(*bus, to);
    // The session object lives on the heap, so the observer reference stays good after the
    // unique_ptr moves into the bus, which keeps it for as long as the connection lives.
    to.add_observer(*session);
    bus->hold(std::move(session));
    bus->hold(std::make_unique<logind_inhibits>(*bus, to));
    return bus;
}

}  // namespace idle
