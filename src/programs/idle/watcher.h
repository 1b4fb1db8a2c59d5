#pragma once
// The idle watcher: it hears the sources, asks its plan, and starts the saver as a child. Flow of
// control: main → run_watcher → the event loop's run, whose sources' reads call the listener
// (idle_changed, inhibited_changed, lost) and the saver's end; SIGTERM or SIGINT end the saver and
// the loop with 0, a lost connection ends both with 255.
#include <cstdint>
#include <string>

namespace idle {

// saver: the program to run as `saver /s`. Returns the watcher's exit status.
int run_watcher(const std::string& saver, std::uint32_t milliseconds);

}  // namespace idle
