#include "programs/idle/idle_sources.h"

#include <cstdio>

#include "programs/idle/idle_time/gnome_idle_monitor.h"
#include "programs/idle/idle_time/logind_session.h"
#include "programs/idle/idle_time/wayland_idle_source.h"
#include "programs/idle/idle_time/x11_idle_source.h"
#include "programs/idle/inhibits/gnome_session_inhibit.h"
#include "programs/idle/inhibits/logind_inhibits.h"
#include "programs/idle/inhibits/plasma_policy_agent.h"
#include "programs/idle/services/screensaver_service.h"
#include "programs/idle/shared/logind_properties.h"

namespace idle {

namespace {

using idle_opener = std::unique_ptr<idle_source> (*)(listener&, std::uint32_t, std::string&);
using client_opener = std::unique_ptr<bus_client> (*)(dbus_connection&, listener&);

template <class client>
std::unique_ptr<bus_client> on_bus(dbus_connection& bus, listener& to) {
    return std::make_unique<client>(bus, to);
}

// A source of idle time, of which the first that the session offers is chosen; or a client of a
// bus, which the bus holds: what holds the saver off, sleep and the session's turn.
struct source {
    idle_opener idle = nullptr;
    bus_kind bus = bus_kind::session;
    client_opener client = nullptr;
};

// Every source, in the order of preference and of opening. ext_idle_notifier_v1 and
// org_kde_kwin_idle share the Wayland connection, whose source prefers the first; GNOME's idle
// monitor comes before IDLETIME, which GNOME on Xorg has too. Each bus is opened once, for its
// first client, and added to the loop after the idle source.
constexpr source sources[] = {
    {.idle = open_wayland_idle},
    {.idle = open_gnome_idle},
    {.idle = open_x11_idle},
    {.bus = bus_kind::session, .client = on_bus<gnome_session_inhibit>},
    {.bus = bus_kind::session, .client = on_bus<plasma_policy_agent>},
    {.bus = bus_kind::session, .client = on_bus<screensaver_service>},
    {.bus = bus_kind::system, .client = on_bus<logind_session>},
    {.bus = bus_kind::system, .client = on_bus<logind_inhibits>},
};

bool opened_before(const source* row) {
    for (const source* earlier = sources; earlier != row; ++earlier)
        if (earlier->client != nullptr && earlier->bus == row->bus) return true;
    return false;
}

}  // namespace

std::unique_ptr<dbus_connection> open_bus(bus_kind kind, listener& to) {
    std::unique_ptr<dbus_connection> bus = dbus_connection::open(kind, to);
    // All that the watch follows on the system bus is logind's.
    if (kind == bus_kind::system && (!bus || bus->owner_now(logind).empty())) {
        std::fprintf(stderr, "vellomar: no logind on the system bus: sleep, the session's turn and logind's idle "
                             "inhibits are not followed\n");
        return nullptr;
    }
    if (!bus) return nullptr;
    for (const source& row : sources)
        if (row.client != nullptr && row.bus == kind) bus->hold(row.client(*bus, to));
    return bus;
}

opened_sources open_sources(posix_host::event_loop& loop, listener& to, std::uint32_t milliseconds) {
    opened_sources opened;
    std::string reasons;
    for (const source& row : sources) {
        if (row.idle == nullptr) continue;
        std::string why_not;
        if (auto found = row.idle(to, milliseconds, why_not)) {
            opened.idle = found.get();
            opened.sources.push_back(std::move(found));
            break;
        }
        reasons += (reasons.empty() ? "" : ", ") + why_not;
    }
    if (opened.sources.empty()) {
        opened.missing = "vellomar: no source of idle time: " + reasons;
        return opened;
    }
    // Before the buses' sources, which may tell of inhibits held already.
    std::fprintf(stderr, "vellomar: idle source %s, idle time %u s\n", opened.idle->name(), milliseconds / 1000);
    for (const source& row : sources) {
        if (row.client == nullptr || opened_before(&row)) continue;
        if (auto bus = open_bus(row.bus, to)) opened.sources.push_back(std::move(bus));
    }
    for (const auto& each : opened.sources) loop.add_source(*each);
    return opened;
}

}  // namespace idle
