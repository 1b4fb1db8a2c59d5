/*
 * Adds to mutter_session what a test needs of GNOME Shell. shot takes screenshots cut down to one
 * output, and the overview functions read and set the Activities overview with busctl on the
 * user's session bus. The constructor leaves the overview once the session is available. shot asks
 * the session for a full-screen PNG, decodes it and copies out the output's columns.
 */
#include "support/gnome_shell_session.h"

#include <chrono>
#include <stdexcept>
#include <thread>

#include "support/png_reader.h"

namespace e2e {

namespace {

// Service, object path, interface and property, in busctl's argument order, shared by the reading
// and the setting.
constexpr const char* overview_property[] = {"org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell",
                                             "OverviewActive"};

}  // namespace

gnome_shell_session::gnome_shell_session(const std::string& user_name, const std::vector<monitor_size>& sizes)
    : mutter_session(user_name, "gnome-shell", sizes, true) {
    if (!unavailable()) show_overview(false);
}

std::optional<picture> gnome_shell_session::shot(const std::string& output) const {
    int left = 0;
    std::optional<desktop_output> wanted;
    for (const desktop_output& o : outputs()) {
        if (o.name == output) {
            wanted = o;
            break;
        }
        // Outputs are taken to lie side by side in outputs() order, so each left edge is the sum
        // of the earlier widths. With widths 1920 and 1280, the second output starts at x 1920.
        left += o.width;
    }
    if (!wanted) throw std::runtime_error("no output " + output);
    // The counter gives each shot its own file, so later shots do not overwrite earlier ones.
    const std::string file = log_path("shot-" + std::to_string(++shots) + ".png");
    if (bus_command("shot " + file) != "done") return std::nullopt;
    ::capture::image screen;
    // A screen too small for the output's rectangle gives nothing rather than reading past the
    // image.
    if (!::capture::read_png(file, screen) || screen.width < left + wanted->width || screen.height < wanted->height) {
        return std::nullopt;
    }
    picture part;
    part.width = wanted->width;
    part.height = wanted->height;
    for (int y = 0; y < part.height; ++y) {
        for (int x = left; x < left + part.width; ++x) {
            // Pixels are row-major with screen.channels bytes each; only the first three are kept,
            // so any fourth channel is dropped.
            const auto* pixel = &screen.data[(static_cast<std::size_t>(y) * screen.width + x) * screen.channels];
            part.rgb.insert(part.rgb.end(), pixel, pixel + 3);
        }
    }
    return part;
}

bool gnome_shell_session::overview_shown() const {
    std::vector<std::string> argv = {"busctl", "--user", "get-property"};
    argv.insert(argv.end(), std::begin(overview_property), std::end(overview_property));
    const command_result got = run(as_user(argv));
    if (got.status != 0) throw std::runtime_error("no OverviewActive: " + got.err);
    // busctl prints a boolean as "b true" or "b false", so finding "true" tells them apart.
    return got.out.find("true") != std::string::npos;
}

void gnome_shell_session::show_overview(bool shown) const {
    std::vector<std::string> argv = {"busctl", "--user", "set-property"};
    argv.insert(argv.end(), std::begin(overview_property), std::end(overview_property));
    argv.insert(argv.end(), {"b", shown ? "true" : "false"});
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
        // The shell may not have its interface on the bus yet, or may be amid its opening animation.
        run(as_user(argv));
        // The set is repeated until the read-back matches, for up to 60 s, and then it throws.
        if (overview_shown() == shown) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    throw std::runtime_error(std::string("the overview was not ") + (shown ? "opened" : "left"));
}

}  // namespace e2e
