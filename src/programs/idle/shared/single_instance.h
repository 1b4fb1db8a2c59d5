#pragma once
// One watcher per session: a lock on a file in XDG_RUNTIME_DIR named by the display, held for the
// watcher's life and let go by the kernel when it ends, however it ends. The watch's other files
// of the session (its status socket) sit beside it, under the same name.
#include <string>

namespace idle {

// The session's display: WAYLAND_DISPLAY, else DISPLAY; empty when neither is set.
std::string session_display();

// The path of the watch's file of that display with the extension given (".lock", ".status").
std::string session_file(const std::string& display, const std::string& extension);

// display: the session's display. True when this is the only watcher of that display; false
// when another holds it.
bool only_watcher(const std::string& display);

}  // namespace idle
