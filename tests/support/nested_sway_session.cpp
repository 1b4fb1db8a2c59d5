#include "support/nested_sway_session.h"

#include <stdexcept>

#include "support/wait_until.h"

namespace e2e {

namespace {

// Room for the nested outputs' windows, which float at their own size: tiled, each would take
// a share of the host's output, and the others' would change size when one goes.
constexpr int host_width = 2560;
constexpr int host_height = 1440;
constexpr const char* floating_outputs = R"(for_window [app_id="wlroots"] floating enable)";

}  // namespace

sway_host::sway_host(const std::string& user) : host(user, host_width, host_height, 1, floating_outputs) {}

nested_sway_session::nested_sway_session(const std::string& user_name, int width, int height)
    : sway_host(user_name),
      sway_session(user_name, width, height, 1, "xwayland disable", host.runtime_folder() + "/" + host.display()) {}

void nested_sway_session::unplug(const std::string& output) {
    const command_result closed = host.swaymsg({"[title=\"wlroots - " + output + "\"]", "kill"});
    if (closed.status != 0) throw std::runtime_error("no window of " + output + " on the host: " + closed.out);
    const bool gone = support::wait_until([&] {
        return swaymsg({"-t", "get_outputs"}).out.find("\"name\": \"" + output + "\"") == std::string::npos;
    });
    if (!gone) throw std::runtime_error("the output " + output + " is still there");
    forget_output(output);
}

}  // namespace e2e
