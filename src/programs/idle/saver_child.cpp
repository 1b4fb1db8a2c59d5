#include "programs/idle/saver_child.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "programs/common/loss_reporter.h"

namespace idle {

saver_child::saver_child(std::string path, void (*on_end)(int))
    : program(std::move(path)), child(posix_host::main_loop(), on_end) {}

bool saver_child::start() {
    // The watcher says in one line that the display is gone; the saver need not too.
    const std::string reporter = std::string(programs::loss_reporter_variable) + "=" + std::to_string(getpid());
    if (child.start({program, "/s"}, {reporter})) return true;
    std::fprintf(stderr, "vellomar: cannot start the saver %s: %s\n", program.c_str(), std::strerror(errno));
    return false;
}

}  // namespace idle
