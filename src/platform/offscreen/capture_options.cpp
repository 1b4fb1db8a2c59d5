/*
 * Turns the capture tool's arguments into a capture_options, or gives nullopt with one message in
 * error. parse_number checks a whole decimal text against bounds, parse_size splits WxH at its
 * first 'x', and parse_capture_options walks argv once, taking the next argument as the value of
 * each valued option.
 */
#include "platform/offscreen/capture_options.h"

#include <charconv>
#include <string_view>

namespace offscreen {

namespace {

constexpr std::uint32_t largest_side = 8192;
constexpr std::uint32_t most_ticks = 1000000;

// A plain decimal number, all of the text, within [lo, hi].
bool parse_number(std::string_view text, std::uint64_t lo, std::uint64_t hi, std::uint64_t& out) {
    if (text.empty() || text.front() < '0' || text.front() > '9') return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    // Overflow gives result_out_of_range and trailing text such as "12a" leaves end short; "9000"
    // as a side parses but fails the bound of 8192.
    return error == std::errc{} && end == text.data() + text.size() && out >= lo && out <= hi;
}

bool parse_size(std::string_view text, std::int32_t& width, std::int32_t& height) {
    // Only the first 'x' splits, so "10x20x30" leaves "20x30" as the height, which parse_number
    // rejects for its trailing text.
    const auto x = text.find('x');
    if (x == std::string_view::npos) return false;
    std::uint64_t w = 0, h = 0;
    if (!parse_number(text.substr(0, x), 1, largest_side, w) || !parse_number(text.substr(x + 1), 1, largest_side, h))
        return false;
    width = static_cast<std::int32_t>(w);
    height = static_cast<std::int32_t>(h);
    return true;
}

}  // namespace

std::optional<capture_options> parse_capture_options(int argc, const char* const* argv, std::string& error) {
    capture_options options;
    // The loop starts at index 0, so argv must begin at the first option, not at the program's
    // name.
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
        if (option != "--size" && option != "--ticks" && option != "--seed" && option != "--frame" &&
            option != "--overlap") {
            error = "vellomar-capture: unknown option '" + std::string(option) + "'";
            return std::nullopt;
        }
        if (i + 1 >= argc) {
            error = "vellomar-capture: " + std::string(option) + " needs a value";
            return std::nullopt;
        }
        // The value is consumed even when it looks like an option: "--size --trace" takes
        // "--trace" as the size, which then fails its check.
        const std::string_view value = argv[++i];
        const auto bad = [&](const char* what) {
            error = "vellomar-capture: " + std::string(option) + " '" + std::string(value) + "': " + what;
            return std::nullopt;
        };
        std::uint64_t number = 0;
        if (option == "--size") {
            if (!parse_size(value, options.width, options.height)) return bad("expected WxH, each 1 to 8192");
        } else if (option == "--ticks") {
            if (!parse_number(value, 0, most_ticks, number)) return bad("expected 0 to 1000000");
            options.ticks = static_cast<std::uint32_t>(number);
        } else if (option == "--seed") {
            if (!parse_number(value, 0, UINT32_MAX, number)) return bad("expected 0 to 4294967295");
            options.seed = static_cast<std::uint32_t>(number);
        } else if (value.empty()) {
            return bad("expected a file name");
        } else if (option == "--frame") {
            options.frame_path = value;
        } else {
            options.overlap_path = value;
        }
    }
    // A repeated option keeps its last value; --help does not stop the parse, so later options are
    // still checked.
    return options;
}

}  // namespace offscreen
