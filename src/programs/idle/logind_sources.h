#pragma once
// logind on the system bus, on a connection of its own, beside whichever idle source was chosen:
// the system's sleep, the session's turn and idle hint (logind_session.h), and logind's idle
// block (logind_inhibits.h).
#include <memory>

#include "platform/posix/event_loop.h"
#include "programs/idle/idle_source.h"

namespace idle {

// The system bus with both on it; null, after a line that says so, where no logind is on it.
std::unique_ptr<posix::event_source> open_logind(listener& to);

}  // namespace idle
