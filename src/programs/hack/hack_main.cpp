// vellomar: the saver on X11. The design's switches go to the host as they are; XScreenSaver's
// options become a preview in the window they name, whose handle is the X window id in decimal.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/entry_and_modes.h"
#include "platform/platform.h"
#include "platform/x11/x11_backend.h"
#include "programs/hack/hack_options.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const hack::launch plan = hack::read_options(arguments, std::getenv("XSCREENSAVER_WINDOW"));
    if (plan.what == hack::launch::kind::refused) {
        if (!plan.complaint.empty()) std::fprintf(stderr, "%s\n", plan.complaint.c_str());
        std::fprintf(stderr, "%s\n", hack::usage_line);
        return -1;
    }
    if (plan.needs_display && !x11::open_display()) {
        std::fprintf(stderr, "vellomar: cannot open the X display\n");
        return -1;
    }
    // The design's /p refuses a dead handle silently; a window named by XScreenSaver's options is
    // a user's setting, so the refusal says which.
    if (plan.what == hack::launch::kind::preview && plan.window != 0 && !platform::is_window(plan.window)) {
        std::fprintf(stderr, "vellomar: there is no window %lu (0x%lX) on the X display\n",
                     static_cast<unsigned long>(plan.window), static_cast<unsigned long>(plan.window));
        return -1;
    }
    std::string switches = plan.switches;
    if (plan.what == hack::launch::kind::preview) {
        switches = "/p " + std::to_string(plan.window != 0 ? plan.window : x11::root_window());
    } else if (plan.what == hack::launch::kind::own_window) {
        switches = "/p " + std::to_string(x11::open_own_window(plan.width, plan.height));
    }
    x11::set_command_line(hack::command_line(switches));
    saver_entry();
}
