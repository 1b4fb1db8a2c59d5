// vellomar-capture: the real saver procedure on an offscreen window; writes what it drew.
#include <csignal>
#include <cstdio>
#include <string>

#include "platform/messages.h"
#include "platform/offscreen/offscreen_window.h"
#include "programs/capture/capture_options.h"
#include "programs/capture/output_target.h"
#include "programs/capture/png_file.h"
#include "random/random_engine.h"
#include "scene/saver_proc.h"

namespace {

// Exit status for a bad argument, an output that cannot be written, a failed trace or a failed
// picture write; 0 is returned only when every asked-for output was written (or for --help).
constexpr int bad_input = 2;

// The window's buffer is bottom row first; a PNG is top row first.
capture::image frame_image(platform::window_handle window, std::int32_t width, std::int32_t height) {
    // The buffer holds 4 bytes per pixel, and each row is width * 4 bytes; for width 3, height 2,
    // the loop copies row y = 1 (from offset 12) first, then row 0. Only the first 3 bytes of each
    // pixel are kept, so alpha is dropped and the picture is tightly packed RGB.
    const auto& rgba = offscreen::window_pixels(window);
    capture::image picture{width, height, 3, {}};
    picture.data.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    for (std::int32_t y = height - 1; y >= 0; --y) {
        const std::uint8_t* row = rgba.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4;
        for (std::size_t x = 0; x < static_cast<std::size_t>(width); ++x) {
            picture.data.insert(picture.data.end(), row + 4 * x, row + 4 * x + 3);
        }
    }
    return picture;
}

// The overlap texture is square, texture_width on each side, and keeps all four channels; its rows
// are flipped like the frame's, with texel (x, y) at index y * t + x.
capture::image overlap_image(const circles& image) {
    const std::int32_t t = image.texture_width;
    capture::image picture{t, t, 4, {}};
    picture.data.reserve(image.pixels.size() * 4);
    for (std::int32_t y = t - 1; y >= 0; --y) {
        for (std::int32_t x = 0; x < t; ++x) {
            const circles::texel& p =
                image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(t) + static_cast<std::size_t>(x)];
            picture.data.insert(picture.data.end(), {p.red, p.green, p.blue, p.alpha});
        }
    }
    return picture;
}

// One line per tick. The two yaw rates are printed with %.17g, enough digits for a double to read
// back unchanged; the other values use %.9g.
void print_trace(std::uint32_t tick, const scene& s) {
    const ball_camera& c = s.camera;
    std::printf("%u %.9g %.9g %.9g %.17g %.17g %.9g %.9g %.9g %.9g\n", tick, static_cast<double>(s.image.red),
                static_cast<double>(s.image.green), static_cast<double>(s.image.blue), c.yaw_acceleration,
                c.yaw_velocity, static_cast<double>(c.yaw), static_cast<double>(c.eye_x), static_cast<double>(c.eye_y),
                static_cast<double>(c.eye_z));
}

// Always returns false, so a check can end an || chain with it and fail after printing one line.
bool complain(const std::string& option, const std::string& path, const char* what) {
    std::fprintf(stderr, "vellomar-capture: %s '%s': %s\n", option.c_str(), path.c_str(), what);
    return false;
}

bool check_writable(const std::string& option, const std::string& path) {
    // An empty path means that output was not asked for, so it passes.
    return path.empty() || capture::can_write_output(path) || complain(option, path, "cannot write there");
}

// Standard output carries one thing: the trace or one picture.
bool check_standard_output(const capture::capture_options& options) {
    if (options.frame_path == "-" && options.trace) return complain("--frame", "-", "standard output takes the trace");
    if (options.overlap_path == "-" && options.trace) {
        return complain("--overlap", "-", "standard output takes the trace");
    }
    if (options.overlap_path == "-" && options.frame_path == "-") {
        return complain("--overlap", "-", "standard output takes the frame");
    }
    return true;
}

// write_output decides where the bytes go (standard output, a FIFO or device, or a file replaced
// through a temporary) and calls encode with the open stream.
bool write(const std::string& option, const std::string& path, const capture::image& picture) {
    const auto encode = [&picture](std::FILE* out) { return capture::encode_png(out, picture); };
    return capture::write_output(path, encode) || complain(option, path, "writing the picture failed");
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    // argv + 1 skips the program name.
    const auto options = capture::parse_capture_options(argc - 1, argv + 1, error);
    if (!options) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return bad_input;
    }
    // Any bad argument has already failed above, even when --help is present.
    if (options->help) {
        std::fputs(capture::capture_usage, stdout);
        return 0;
    }
    // Outputs are checked before any tick runs, so a long run never ends unable to write.
    if (!check_standard_output(*options) || !check_writable("--frame", options->frame_path) ||
        !check_writable("--overlap", options->overlap_path)) {
        return bad_input;
    }
    // Only an explicit --seed reseeds; otherwise the engine is used as it is.
    if (options->seed) random_engine.seed(*options->seed);

    const platform::window_handle window = offscreen::open_window(options->width, options->height);
    saver_proc(window, msg::WM_CREATE, 0, 0);
    // With --ticks 0 the procedure only sees WM_CREATE; the count starts at 1, so trace lines
    // number the ticks from 1.
    for (std::uint32_t tick = 1; tick <= options->ticks; ++tick) {
        saver_proc(window, msg::WM_TIMER, frame_timer, 0);
        if (options->trace) print_trace(tick, *current_scene);
    }
    // The trace is flushed and checked before any picture is written; on failure the window still
    // gets WM_DESTROY.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        std::fputs("vellomar-capture: --trace: writing the trace failed\n", stderr);
        saver_proc(window, msg::WM_DESTROY, 0, 0);
        return bad_input;
    }

    // A reader that goes away early is a failed write, reported like any other, not a silent end.
    std::signal(SIGPIPE, SIG_IGN);
    bool written = true;
    if (!options->frame_path.empty()) {
        written = write("--frame", options->frame_path, frame_image(window, options->width, options->height));
    }
    if (!options->overlap_path.empty()) {
        // write runs before the && so the overlap is attempted even after a failed frame, while a
        // false written stays false.
        written = write("--overlap", options->overlap_path, overlap_image(current_scene->image)) && written;
    }
    saver_proc(window, msg::WM_DESTROY, 0, 0);
    return written ? 0 : bad_input;
}
