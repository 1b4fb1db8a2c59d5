// vellomar: the saver on X11. The design's switches go to the host as they are; XScreenSaver's
// options become a preview in the window they name, whose handle is the X window id in decimal.
// In a Wayland session, /s, -window and --background run vellomar-wayland, which sits beside
// this program: each program links one backend, as the seam has one implementation per program.
// --idle SECONDS runs the idle watcher, vellomar-idle, which sits there too, and --idle-status
// asks it (vellomar-idle --status) for the status of the session's watch.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/entry_and_modes.h"
#include "platform/platform.h"
#include "platform/posix/command_line.h"
#include "platform/x11/x11_backend.h"
#include "programs/common/loss_reporter.h"
#include "programs/common/own_path.h"
#include "programs/hack/hack_options.h"

namespace {

// A program that sits beside this one, in the build tree as in the installed one.
std::string sibling(const char* name) {
    const std::string own = programs::own_path();
    return own.substr(0, own.rfind('/') + 1) + name;
}

// Replaces the process; returns only when that fails, with -1.
int run(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    std::fprintf(stderr, "vellomar: cannot run %s: %s\n", argv[0], std::strerror(errno));
    return -1;
}

int run_on_wayland(const hack::launch& plan) {
    std::vector<std::string> arguments = {sibling("vellomar-wayland")};
    if (plan.what == hack::launch::kind::own_window) {
        arguments.insert(arguments.end(), {"window", std::to_string(plan.width), std::to_string(plan.height)});
    } else if (plan.what == hack::launch::kind::background) {
        arguments.emplace_back("background");
    } else {
        arguments.emplace_back("full-screen");
    }
    return run(arguments);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const hack::launch plan = hack::read_options(arguments, std::getenv("XSCREENSAVER_WINDOW"));
    if (plan.what == hack::launch::kind::refused) {
        if (!plan.complaint.empty()) std::fprintf(stderr, "%s\n", plan.complaint.c_str());
        std::fprintf(stderr, "%s\n", hack::usage_line);
        return -1;
    }
    if (plan.what == hack::launch::kind::idle) {
        return run({sibling("vellomar-idle"), std::to_string(plan.idle_seconds)});
    }
    if (plan.what == hack::launch::kind::idle_status) return run({sibling("vellomar-idle"), "--status"});
    if (hack::on_wayland(plan, std::getenv("WAYLAND_DISPLAY"))) return run_on_wayland(plan);
    if (plan.what == hack::launch::kind::background) {
        std::fprintf(stderr,
                     "vellomar: --background draws on the background layer of a Wayland compositor, and "
                     "WAYLAND_DISPLAY names none%s\n",
                     plan.x11 ? " that --x11 lets it use" : "");
        return -1;
    }
    if (programs::parent_reports_loss()) x11::leave_loss_report_to_parent();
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
    posix_host::set_command_line(hack::command_line(switches));
    saver_entry();
}
