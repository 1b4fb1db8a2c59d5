// vellomar-idle SECONDS: the idle watcher that `vellomar --idle SECONDS` runs. It sits beside
// vellomar, stays in the background of the session, and after SECONDS without input runs
// `vellomar /s` beside it, again at every idle period. vellomar-idle --status, which
// `vellomar --idle-status` runs, asks the watch of the session for its status.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/posix/event_loop.h"
#include "programs/common/option_values.h"
#include "programs/common/own_path.h"
#include "programs/idle/services/status_socket.h"
#include "programs/idle/shared/single_instance.h"
#include "programs/idle/watcher.h"

// The watcher has no windows: the loop carries only its sources and the quit message.
namespace posix {
bool takes_messages(platform::window_handle) { return false; }
bool shown(platform::window_handle) { return false; }
}  // namespace posix

namespace {

// Another watch runs in this session: a status of its own, which the unit does not restart for.
constexpr int another_watch_runs = 3;

}  // namespace

int main(int argc, char** argv) {
    const std::string display = idle::session_display();
    if (argc == 2 && std::string(argv[1]) == "--status") {
        return idle::print_status(idle::session_file(display, ".status"), display);
    }
    std::uint64_t seconds = 0;
    if (argc != 2 || !programs::read_number(argv[1], 1, programs::longest_idle_seconds, seconds)) {
        std::fprintf(stderr, "usage: vellomar-idle SECONDS | --status   (SECONDS: 1 to %llu)\n",
                     static_cast<unsigned long long>(programs::longest_idle_seconds));
        return 255;
    }
    if (!idle::only_watcher(display)) {
        std::fprintf(stderr, "vellomar: an idle watch runs already on display %s\n", display.c_str());
        return another_watch_runs;
    }
    // A server that goes away while the watch writes to it is a lost connection, told in one line,
    // not a death by SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    const std::string own = programs::own_path();
    const std::string saver = own.substr(0, own.rfind('/') + 1) + "vellomar";
    return idle::run_watcher(saver, static_cast<std::uint32_t>(seconds * 1000));
}
