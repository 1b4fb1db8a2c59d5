// vellomar-wayland: the saver on a Wayland compositor, which vellomar runs in a Wayland session.
//   vellomar-wayland full-screen            a supervisor: the saver on every output, /s
//   vellomar-wayland background             a supervisor: the saver on every output's background
//   vellomar-wayland full-screen|background OUTPUT   one output's saver, as the supervisor starts it
//   vellomar-wayland window WIDTH HEIGHT    a toplevel of its own
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/entry_and_modes.h"
#include "platform/posix/command_line.h"
#include "platform/wayland/wayland_backend.h"
#include "programs/common/loss_reporter.h"
#include "programs/common/option_values.h"
#include "programs/common/own_path.h"
#include "programs/wayland/supervisor.h"

namespace {

constexpr const char* usage_line = "usage: vellomar-wayland full-screen|background [OUTPUT] | window WIDTH HEIGHT";

int refuse() {
    std::fprintf(stderr, "%s\n", usage_line);
    return -1;
}

// Runs the host in the window (as a preview in it) and does not return.
[[noreturn]] void draw_in(platform::window_handle window) {
    if (window == 0) std::exit(-1);
    posix_host::set_command_line("vellomar /p " + std::to_string(window));
    saver_entry();
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.empty()) return refuse();
    const std::string& mode = arguments[0];
    const bool full_screen = mode == supervisor::mode_word(supervisor::mode::full_screen);
    const bool background = mode == supervisor::mode_word(supervisor::mode::background);
    const bool window = mode == "window";
    if (!full_screen && !background && !window) return refuse();

    const bool under_supervisor = arguments.size() == 2;
    if (under_supervisor) {
        // Only a child of the supervisor, which names itself in the environment, draws on an
        // output; the unit that started it has it end with the supervisor, however that ends
        // (platform/linux/child_process.h).
        const char* supervisor_pid = std::getenv(supervisor::supervisor_variable);
        if (supervisor_pid == nullptr || std::to_string(getppid()) != supervisor_pid) return 0;
        wayland::leave_loss_report_to_parent();
    } else if (programs::parent_reports_loss()) {
        wayland::leave_loss_report_to_parent();
    }
    if (!wayland::connect()) {
        // A compositor gone as the child starts: the supervisor sees it too and says so.
        if (under_supervisor) return -1;
        const char* name = std::getenv("WAYLAND_DISPLAY");
        std::fprintf(stderr, "vellomar: cannot connect to the Wayland compositor %s\n", name != nullptr ? name : "");
        return -1;
    }
    if (window) {
        std::int32_t width = 0;
        std::int32_t height = 0;
        if (arguments.size() != 3 ||
            !programs::read_size(arguments[1] + "x" + arguments[2], programs::largest_window_side, width, height)) {
            return refuse();
        }
        draw_in(wayland::open_own_window(width, height));
    }
    if (arguments.size() == 1) {
        if (!(background ? wayland::offers_background() : wayland::offers_full_screen())) return -1;
        // As on X11, a display that cannot draw OpenGL gets one line and status 0.
        if (!wayland::can_draw()) return 0;
        return supervisor::supervise(full_screen ? supervisor::mode::full_screen : supervisor::mode::background,
                                     programs::own_path());
    }
    if (arguments.size() != 2) return refuse();
    // The output may have gone since the supervisor saw it; the supervisor knows and lets it be.
    if (!wayland::bind_output(arguments[1])) return 0;
    if (background) draw_in(wayland::open_background());
    posix_host::set_command_line("vellomar /s");
    saver_entry();
}
