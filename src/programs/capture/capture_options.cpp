/*
 * Turns the arguments after the program name into capture_options, starting from the header's
 * defaults. --help and --trace set flags; every other known option takes the next argument as its
 * value, and a later repeat overrides an earlier one. The first unknown option, missing value or
 * bad value stops the parse, with error set to one line in which the argument's control bytes are
 * escaped. --help does not stop the parse.
 */
#include "programs/capture/capture_options.h"

#include <string_view>

#include "programs/common/option_values.h"

namespace capture {

namespace {

// The bounds here and the texts of the messages below must agree.
constexpr std::uint32_t largest_side = 8192;
constexpr std::uint32_t most_ticks = 1000000;

// Control bytes of an argument are shown as \xNN, so that the error stays one line and sends
// the terminal nothing but text.
std::string printable(std::string_view text) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Example: byte 0x1B becomes "\x1b" (0x1B >> 4 is 1, 0x1B & 0xF is 11). Bytes from 0x80 up
        // pass through unchanged.
        if (byte < 0x20 || byte == 0x7F) {
            shown += "\\x";
            shown += digits[byte >> 4];
            shown += digits[byte & 0xF];
        } else {
            shown += c;
        }
    }
    return shown;
}

}  // namespace

std::optional<capture_options> parse_capture_options(int argc, const char* const* argv, std::string& error) {
    capture_options options;
    for (int i = 0; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (option == "--help") {
            options.help = true;
            continue;
        }
        if (option == "--trace") {
            options.trace = true;
            continue;
        }
        // An unknown option is reported before any value is read.
        if (option != "--size" && option != "--ticks" && option != "--seed" && option != "--frame" &&
            option != "--overlap") {
            error = "vellomar-capture: unknown option '" + printable(option) + "'";
            return std::nullopt;
        }
        // A value-taking option given as the last argument has nothing to consume.
        if (i + 1 >= argc) {
            error = "vellomar-capture: " + std::string(option) + " needs a value";
            return std::nullopt;
        }
        const std::string_view value = argv[++i];
        // bad yields std::nullopt, which the return statements turn into an empty result.
        const auto bad = [&](const char* what) {
            error = "vellomar-capture: " + std::string(option) + " '" + printable(value) + "': " + what;
            return std::nullopt;
        };
        std::uint64_t number = 0;
        if (option == "--size") {
            if (!programs::read_size(value, largest_side, options.width, options.height))
                return bad("expected WxH, each 1 to 8192");
        } else if (option == "--ticks") {
            if (!programs::read_number(value, 0, most_ticks, number)) return bad("expected 0 to 1000000");
            options.ticks = static_cast<std::uint32_t>(number);
        } else if (option == "--seed") {
            // The range is 0 to UINT32_MAX, so the cast loses nothing.
            if (!programs::read_number(value, 0, UINT32_MAX, number)) return bad("expected 0 to 4294967295");
            options.seed = static_cast<std::uint32_t>(number);
        } else if (value.empty()) {
            return bad("expected a file name");
        } else if (option == "--frame") {
            options.frame_path = value;
        } else {
            options.overlap_path = value;
        }
    }
    return options;
}

}  // namespace capture
