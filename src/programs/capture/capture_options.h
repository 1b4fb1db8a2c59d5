#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace capture {

struct capture_options {
    std::int32_t width = 800;
    std::int32_t height = 600;
    std::uint32_t ticks = 60;
    std::optional<std::uint32_t> seed;
    std::string frame_path;
    std::string overlap_path;
    bool trace = false;
    bool help = false;
};

inline constexpr const char* capture_usage =
    "usage: vellomar-capture [--size WxH] [--ticks N] [--seed S] [--frame FILE.png] [--overlap FILE.png] [--trace]\n";

// Reads the arguments after the program name. On bad input returns nothing and sets error to
// one line that names the offending argument.
std::optional<capture_options> parse_capture_options(int argc, const char* const* argv, std::string& error);

}  // namespace capture
