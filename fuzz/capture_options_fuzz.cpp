// The capture tool's options through capture::parse_capture_options. Input: NUL-separated
// arguments, as argv holds them after the program name.
//
// Every input gives either options within their bounds, equal to what a model of the usage
// reads (the last value of each option counts), or one error line that names the offending
// argument: an unknown option, an option whose value is missing, or the value that is bad,
// with its control bytes shown as \xNN.
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "programs/capture/capture_options.h"
#include "require.h"

namespace {

// Accepts only a nonempty run of ASCII digits, so a sign, a leading blank or a 0x prefix, which
// strtoull would take, is refused. The value must then lie in lo..hi. A number too large for
// unsigned long long sets ERANGE and is refused too. For example, "8193" with hi 8192 gives none.
std::optional<std::uint64_t> plain_number(const std::string& text, std::uint64_t lo, std::uint64_t hi) {
    if (text.empty()) return std::nullopt;
    for (const char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    }
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
    if (errno == ERANGE || value < lo || value > hi) return std::nullopt;
    return value;
}

// Bytes below 0x20, and 0x7F, become a four-character \xNN escape, so a tab becomes \x09. Every
// other byte, including those from 0x80 up, is kept as it is. The result is the text that the
// error line must contain.
std::string shown(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            out += c;
            continue;
        }
        // The four characters and the terminating NUL fit exactly.
        char escape[5];
        std::snprintf(escape, sizeof escape, "\\x%02x", byte);
        out += escape;
    }
    return out;
}

struct model_result {
    capture::capture_options options;
    std::optional<std::string> offending;  // none when the options are read
};

// Reads the arguments left to right, and each later value of an option overwrites the earlier one,
// so the last one counts. The first bad argument ends the reading and is kept as offending.
model_result model(const std::vector<std::string>& arguments) {
    model_result read;
    capture::capture_options& o = read.options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (a == "--help") {
            o.help = true;
            continue;
        }
        if (a == "--trace") {
            o.trace = true;
            continue;
        }
        const bool valued = a == "--size" || a == "--ticks" || a == "--seed" || a == "--frame" || a == "--overlap";
        // An unknown argument is itself the offending argument. So is a valued option that is the
        // last argument and so has no value.
        if (!valued || i + 1 == arguments.size()) {
            read.offending = a;
            return read;
        }
        const std::string& value = arguments[++i];
        bool good = true;
        if (a == "--size") {
            // The value splits at its first x, so "640x480" gives 640 by 480. "640x" or "1x2x3"
            // leaves a side that is not a plain number, and the value is refused.
            const std::size_t by = value.find('x');
            const auto width = by == std::string::npos ? std::nullopt : plain_number(value.substr(0, by), 1, 8192);
            const auto height = by == std::string::npos ? std::nullopt : plain_number(value.substr(by + 1), 1, 8192);
            // A missing x or either side failing refuses the whole value, and neither side is
            // stored.
            good = width && height;
            if (good) {
                o.width = static_cast<std::int32_t>(*width);
                o.height = static_cast<std::int32_t>(*height);
            }
        } else if (a == "--ticks") {
            const auto ticks = plain_number(value, 0, 1000000);
            good = ticks.has_value();
            if (good) o.ticks = static_cast<std::uint32_t>(*ticks);
        } else if (a == "--seed") {
            const auto seed = plain_number(value, 0, 0xFFFFFFFFu);
            good = seed.has_value();
            if (good) o.seed = static_cast<std::uint32_t>(*seed);
        } else {
            // Paths take any nonempty value, including one that starts with a hyphen.
            good = !value.empty();
            if (good) (a == "--frame" ? o.frame_path : o.overlap_path) = value;
        }
        if (!good) {
            // An empty value is named by its option.
            read.offending = value.empty() ? a : value;
            return read;
        }
    }
    return read;
}

}  // namespace

// Splits the input at each NUL, one argument per piece. Empty input gives no arguments, and a
// trailing NUL gives a last, empty argument, so "a\0" is {"a", ""}.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> arguments;
    if (size != 0) {
        arguments.emplace_back();
        for (std::size_t i = 0; i < size; ++i) {
            if (data[i] == 0) {
                arguments.emplace_back();
            } else {
                arguments.back() += static_cast<char>(data[i]);
            }
        }
    }
    // The pointers stay valid because arguments is not changed after this.
    std::vector<const char*> argv;
    for (const std::string& a : arguments) argv.push_back(a.c_str());

    std::string error;
    const auto options = capture::parse_capture_options(static_cast<int>(argv.size()), argv.data(), error);
    const model_result wanted = model(arguments);

    const auto describe = [&] {
        fuzz_context = "arguments";
        for (const std::string& a : arguments) fuzz_context += " '" + a + "'";
    };
    // When either the parser or the model refuses, both must refuse. The error must then be one
    // nonempty line that names the shown form of the model's offending argument.
    if (wanted.offending || !options) {
        describe();
        if (options) broken("read although '" + *wanted.offending + "' is bad");
        if (!wanted.offending) broken("refused (" + error + ") although the model reads them");
        if (error.empty() || error.find('\n') != std::string::npos)
            broken("the error is not one line: '" + error + "'");
        if (error.find(shown(*wanted.offending)) == std::string::npos) {
            broken("the error '" + error + "' does not name '" + shown(*wanted.offending) + "'");
        }
        return 0;
    }
    const capture::capture_options& o = *options;
    const capture::capture_options& w = wanted.options;
    // The bounds are checked apart from agreement with the model: sides from 1 to 8192 and at most
    // 1000000 ticks.
    const bool within = o.width >= 1 && o.width <= 8192 && o.height >= 1 && o.height <= 8192 && o.ticks <= 1000000;
    // Every field must equal the model's, the two booleans included.
    const bool as_given = o.width == w.width && o.height == w.height && o.ticks == w.ticks && o.seed == w.seed &&
                          o.frame_path == w.frame_path && o.overlap_path == w.overlap_path && o.trace == w.trace &&
                          o.help == w.help;
    if (!within || !as_given) {
        describe();
        broken(within ? "not the options the arguments give" : "options out of bounds");
    }
    return 0;
}
