#pragma once
// Where idle comes from, in the order of preference, and what holds the saver off: the one place
// that knows every source. A new desktop's source is one file and one line here.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/posix/event_loop.h"
#include "programs/idle/idle_source.h"

namespace idle {

struct opened_sources {
    std::vector<std::unique_ptr<posix::event_source>> sources;  // added to the loop, in this order
    idle_source* idle = nullptr;  // the first of them
    std::string missing;  // when no idle source was found: the line that says what is missing
};

// The first idle source that this session offers, then every inhibit source it offers, each
// reporting to `to` and added to `loop`.
opened_sources open_sources(posix::event_loop& loop, listener& to, std::uint32_t milliseconds);

}  // namespace idle
