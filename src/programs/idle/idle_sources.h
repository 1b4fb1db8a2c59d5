#pragma once
// Where idle comes from, in the order of preference, and what holds the saver off: the one table
// of every source (idle_sources.cpp). A new desktop's source is one file in idle_time/ or
// inhibits/ and one line there.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/posix/event_loop.h"
#include "programs/idle/idle_source.h"
#include "programs/idle/shared/dbus_connection.h"

namespace idle {

struct opened_sources {
    std::vector<std::unique_ptr<posix_host::event_source>> sources;  // added to the loop, in this order
    idle_source* idle = nullptr;                                     // the first of them
    std::string missing;  // when no idle source was found: the line that says what is missing
};

// The first idle source that this session offers, then each bus with the table's sources on it,
// each reporting to `to` and added to `loop`.
opened_sources open_sources(posix_host::event_loop& loop, listener& to, std::uint32_t milliseconds);

// The bus with the table's sources of that bus on it, in the table's order; null where the bus
// is not there (the session bus: no fault) or, on the system bus, has no logind (after a line
// that says so).
std::unique_ptr<dbus_connection> open_bus(bus_kind kind, listener& to);

}  // namespace idle
