#pragma once
// The command line of the Linux programs that have windows (vellomar, vellomar-wayland): the
// program's main builds the line the host is to read and stores it here before saver_entry.
//  [~] emulated: the process's raw command line, as the platform keeps it (command_line.cpp)
#include <string>

namespace posix_host {

// The command line that platform::command_line gives the host, program name first; "vellomar"
// until it is set.
void set_command_line(std::string line);

}  // namespace posix_host
