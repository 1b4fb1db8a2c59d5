#pragma once
// The Wayland program's supervisor: one child process per output, each running the saver on a
// surface bound to its output. A child starts when its output appears and ends when it goes;
// when a child ends of its own accord (on input, in full screen), the others end and the
// supervisor leaves with that child's status. SIGTERM or SIGINT end them all, with status 0. A
// child ends with its supervisor, however that ends. The supervisor runs on the process's event
// loop, whose sources are the compositor's connection and the children, each a child process of
// the shared unit (platform/linux/child_process.h).
#include <string>

namespace supervisor {

enum class mode { full_screen, background };

// The environment entry that holds the supervisor's pid for its children.
inline constexpr const char* supervisor_variable = "VELLOMAR_SUPERVISOR";

// The mode's word on a child's command line.
const char* mode_word(mode m);

// Runs until the end above; program is this program's path, which each child runs as
// `program MODE OUTPUT`. The connection to the compositor is open already.
int supervise(mode m, const std::string& program);

}  // namespace supervisor
