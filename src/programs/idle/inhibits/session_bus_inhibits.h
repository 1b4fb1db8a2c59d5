#pragma once
// What holds the saver off on the session bus, on a connection of its own: GNOME's session
// manager's idle flag, Plasma's power management's inhibitions, and the org.freedesktop.ScreenSaver
// service where no desktop's own service is on the bus to serve it. Beside whichever idle source
// was chosen.
#include <memory>

#include "platform/posix/event_loop.h"
#include "programs/idle/idle_source.h"

namespace idle {

// The session bus with all three on it; null when there is no session bus, which is no fault.
std::unique_ptr<posix::event_source> open_session_bus_inhibits(listener& to);

}  // namespace idle
