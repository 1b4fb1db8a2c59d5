#pragma once
// One watcher per session: a lock on a file in XDG_RUNTIME_DIR named by the display, held for the
// watcher's life and let go by the kernel when it ends, however it ends.
#include <string>

namespace idle {

// display: the session's display (WAYLAND_DISPLAY, else DISPLAY). True when this is the only
// watcher of that display; false when another holds it.
bool only_watcher(const std::string& display);

}  // namespace idle
