#pragma once
// The Wayland compositor as an idle source: its connection is the loop's event source, and of the
// idle notifications it offers the first in the order of preference reports to the listener.
#include <cstdint>
#include <memory>
#include <string>

#include "programs/idle/idle_source.h"

namespace idle {

// Null, with why_not set, when WAYLAND_DISPLAY names no compositor or it offers no idle
// notification.
std::unique_ptr<idle_source> open_wayland_idle(listener& to, std::uint32_t milliseconds, std::string& why_not);

}  // namespace idle
