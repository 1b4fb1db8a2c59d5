#pragma once
// The X server as an idle source: the SYNC extension's IDLETIME counter (milliseconds since the
// last input), watched by alarms, so the server wakes the watcher only when the user becomes idle
// or active. What players call is honoured: XResetScreenSaver sets IDLETIME back to 0, which is
// activity; XScreenSaverSuspend does not touch IDLETIME (it keeps counting, and
// XScreenSaverQueryInfo reports nothing of it), only the server's own saver timer, so the source
// makes the watcher the server's external saver with the same time and counts an idle period in
// which that saver did not turn on as held.
#include <cstdint>
#include <memory>
#include <string>

#include "programs/idle/idle_source.h"

namespace idle {

// Null, with why_not set, when DISPLAY names no X server or it lacks IDLETIME.
std::unique_ptr<idle_source> open_x11_idle(listener& to, std::uint32_t milliseconds, std::string& why_not);

}  // namespace idle
