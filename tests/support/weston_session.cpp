/*
 * Runs a headless weston compositor for the tests and captures its screen. The constructor passes
 * the width, height and scale to compositor_session as strings and records one output whose pixel
 * size is the surface size times the scale. shot runs weston-screenshooter as the user in a fresh
 * folder, reads the first PNG it finds there and repacks it as plain RGB.
 */
#include "support/weston_session.h"

#include <filesystem>

#include "programs/capture/png_file.h"
#include "support/png_reader.h"

namespace e2e {

namespace fs = std::filesystem;

// With width 1280, height 720 and scale 2, the output is recorded as 2560 by 1440 pixels.
weston_session::weston_session(const std::string& user_name, int width, int height, int scale)
    : compositor_session(user_name, WESTON, {std::to_string(width), std::to_string(height), std::to_string(scale)},
                         "weston"),
      made{"headless", width * scale, height * scale, static_cast<double>(scale)} {}

std::optional<picture> weston_session::shot(const std::string&) const {
    // weston-screenshooter writes wayland-screenshot-<time>.png into its working folder.
    const std::string shots = log_path("shots");
    // Clearing the folder first means the one file read below can only be this call's screenshot.
    fs::remove_all(shots);
    if (!fs::create_directory(shots) || run({"chown", user, shots}).status != 0) return std::nullopt;
    // The folder is passed as the shell's $0 rather than spliced into the script text, and cd
    // makes it the screenshooter's working folder.
    if (run(as_user({"sh", "-c", "cd \"$0\" && exec weston-screenshooter", shots})).status != 0) return std::nullopt;
    for (const auto& entry : fs::directory_iterator(shots)) {
        capture::image taken;
        if (!capture::read_png(entry.path().string(), taken) || taken.channels < 3) return std::nullopt;
        picture p{taken.width, taken.height, {}};
        p.rgb.reserve(static_cast<std::size_t>(taken.width) * static_cast<std::size_t>(taken.height) * 3);
        // Only the first three bytes of each pixel are kept. For RGBA input, bytes 0 to 2 are
        // copied and byte 3 is skipped. Fewer than three channels was rejected above.
        for (std::size_t i = 0; i < taken.data.size(); i += static_cast<std::size_t>(taken.channels)) {
            p.rgb.insert(p.rgb.end(), taken.data.begin() + static_cast<std::ptrdiff_t>(i),
                         taken.data.begin() + static_cast<std::ptrdiff_t>(i) + 3);
        }
        return p;
    }
    return std::nullopt;
}

}  // namespace e2e
