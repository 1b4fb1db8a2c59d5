// vellomar-idle SECONDS: the idle watcher that `vellomar --idle SECONDS` runs. It sits beside
// vellomar, stays in the background of the session, and after SECONDS without input runs
// `vellomar /s` beside it, again at every idle period.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/posix/event_loop.h"
#include "programs/common/option_values.h"
#include "programs/common/own_path.h"
#include "programs/idle/single_instance.h"
#include "programs/idle/watcher.h"

// The watcher has no windows: the loop carries only its sources and the quit message.
namespace posix {
bool takes_messages(platform::window_handle) { return false; }
bool shown(platform::window_handle) { return false; }
}  // namespace posix

namespace {

std::string session_display() {
    for (const char* name : {"WAYLAND_DISPLAY", "DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return value;
    }
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t seconds = 0;
    if (argc != 2 || !programs::read_number(argv[1], 1, programs::longest_idle_seconds, seconds)) {
        std::fprintf(stderr, "usage: vellomar-idle SECONDS   (1 to %llu)\n",
                     static_cast<unsigned long long>(programs::longest_idle_seconds));
        return 255;
    }
    const std::string display = session_display();
    if (!idle::only_watcher(display)) {
        std::fprintf(stderr, "vellomar: an idle watch runs already on display %s\n", display.c_str());
        return 255;
    }
    const std::string own = programs::own_path();
    const std::string saver = own.substr(0, own.rfind('/') + 1) + "vellomar";
    return idle::run_watcher(saver, static_cast<std::uint32_t>(seconds * 1000));
}
