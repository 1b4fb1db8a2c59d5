#pragma once
// What the program's main needs from the X11 backend beyond the seam. The command line it hands
// over goes to posix_host::set_command_line (platform/posix/command_line.h).
//  [x] real: the connection, the root window, a top-level window of its own to draw in
#include <cstdint>

namespace x11 {

// A saver under the idle watch leaves the report of a lost X server to it, which sees the loss
// too: one line for the fault, not one per process.
void leave_loss_report_to_parent();

// Connects to the X server of DISPLAY once; false when there is none.
bool open_display();
std::uint32_t root_window();

// A top-level window for trying the saver: titled, black, of a fixed size, closed by the window
// manager's close request. A size larger than the screen shrinks to fit it (fit_to_screen).
// Returns 0 when it cannot be made.
std::uint32_t open_own_window(std::int32_t width, std::int32_t height);

}  // namespace x11
