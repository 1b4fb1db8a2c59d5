// The stored command line of the X11 and Wayland backends (command_line.h).
//  [~] emulated: the process's raw command line, which Linux does not keep as one string, is the
//      line that main stored, the design's switches after the program's name
#include "platform/posix/command_line.h"

#include <utility>

#include "platform/platform.h"

namespace {

std::string raw_command_line = "vellomar";

}  // namespace

namespace posix_host {

void set_command_line(std::string line) { raw_command_line = std::move(line); }

}  // namespace posix_host

namespace platform {

const char* command_line() { return raw_command_line.c_str(); }

}  // namespace platform
