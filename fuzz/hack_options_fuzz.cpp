// XScreenSaver's options and XSCREENSAVER_WINDOW through hack::read_options, and every piece of
// the input through hack::read_window_id. Input: one flag byte (bit 0: XSCREENSAVER_WINDOW is
// set), then NUL-separated pieces, as argv holds them: the variable's value first, then the
// arguments.
//
// The expectations come from a model written here from the usage: window ids are what strtoul
// reads from a whole decimal number, or from whole hex digits after 0x, within 32 bits; the
// design's switches pass through unchanged; for XScreenSaver's options the last mode counts,
// -geometry takes WxH with sides 1 to 32767, and only an unreadable window id is named in the
// complaint. A first --x11 is taken off before all that and marks the plan; a lone --background
// is the background plan; --idle-status alone (without --x11) asks the idle watch; --idle first
// (without --x11) takes exactly one plain decimal number
// of seconds from 1 to 4294967, and a number outside that is named in the complaint.
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "programs/hack/hack_options.h"
#include "require.h"

namespace {

using kind = hack::launch::kind;

bool all_of_class(const std::string& text, int (*in_class)(int)) {
    for (const char c : text) {
        if (!in_class(static_cast<unsigned char>(c))) return false;
    }
    return !text.empty();
}

std::optional<std::uint64_t> strtoul_value(const std::string& digits, int base) {
    errno = 0;
    const unsigned long long value = std::strtoull(digits.c_str(), nullptr, base);
    if (errno == ERANGE) return std::nullopt;
    return value;
}

std::uint32_t model_window_id(const std::string& text) {
    std::optional<std::uint64_t> value;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        const std::string digits = text.substr(2);
        if (all_of_class(digits, isxdigit)) value = strtoul_value(digits, 16);
    } else if (all_of_class(text, isdigit)) {
        value = strtoul_value(text, 10);
    }
    return value && *value <= 0xFFFFFFFFu ? static_cast<std::uint32_t>(*value) : 0;
}

std::optional<std::int32_t> model_side(const std::string& text) {
    if (!all_of_class(text, isdigit)) return std::nullopt;
    const auto value = strtoul_value(text, 10);
    if (!value || *value < 1 || *value > 32767) return std::nullopt;
    return static_cast<std::int32_t>(*value);
}

bool named(const std::string& argument, const char* name) {
    return argument == std::string("-") + name || argument == std::string("--") + name;
}

struct model_plan {
    kind what = kind::switches;
    std::string switches;
    std::uint32_t window = 0;
    std::int32_t width = 1280;
    std::int32_t height = 720;
    bool needs_display = false;
    bool x11 = false;
    std::uint64_t idle_seconds = 0;
    std::vector<std::string> names;  // what the complaint must name; none: no complaint
};

model_plan refused(std::vector<std::string> names = {}) {
    model_plan plan;
    plan.what = kind::refused;
    plan.names = std::move(names);
    return plan;
}

// The letter that the host's grammar reads from "vellomar <switches>": past the blanks after the
// program name, then past spaces, hyphens and slashes.
char host_letter(const std::string& switches) {
    std::size_t at = 0;
    while (at < switches.size() && static_cast<unsigned char>(switches[at]) <= 0x20) ++at;
    while (at < switches.size() && (switches[at] == ' ' || switches[at] == '-' || switches[at] == '/')) ++at;
    return at < switches.size() ? switches[at] : '\0';
}

model_plan model_x_and_switches(const std::vector<std::string>& arguments, const std::optional<std::string>& variable) {
    const auto x_option = [](const std::string& a) {
        return named(a, "root") || named(a, "window-id") || named(a, "window") || named(a, "geometry");
    };
    if (arguments.empty() || !x_option(arguments.front())) {
        model_plan plan;
        for (std::size_t i = 0; i < arguments.size(); ++i) plan.switches += (i == 0 ? "" : " ") + arguments[i];
        const std::string modes = std::string("sSpPlLcCaA") + '\0';
        const std::string drawing = "sSpPlL";
        const char letter = host_letter(plan.switches);
        if (modes.find(letter) == std::string::npos) return refused();
        plan.needs_display = drawing.find(letter) != std::string::npos;
        return plan;
    }
    model_plan plan;
    bool mode = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (named(a, "root")) {
            plan.what = kind::preview;
            plan.window = variable ? model_window_id(*variable) : 0;
            if (variable && plan.window == 0) return refused({"XSCREENSAVER_WINDOW", *variable});
            mode = true;
        } else if (named(a, "window-id")) {
            if (i + 1 == arguments.size()) return refused();
            plan.what = kind::preview;
            plan.window = model_window_id(arguments[++i]);
            if (plan.window == 0) return refused({arguments[i]});
            mode = true;
        } else if (named(a, "window")) {
            plan.what = kind::own_window;
            mode = true;
        } else if (named(a, "geometry")) {
            if (i + 1 == arguments.size()) return refused();
            const std::string& size = arguments[++i];
            const std::size_t by = size.find('x');
            if (by == std::string::npos) return refused();
            const auto width = model_side(size.substr(0, by));
            const auto height = model_side(size.substr(by + 1));
            if (!width || !height) return refused();
            plan.width = *width;
            plan.height = *height;
        } else {
            return refused();
        }
    }
    if (!mode) return refused();
    plan.needs_display = true;
    return plan;
}

// Seconds of --idle: digits alone, from 1 to 4294967.
std::optional<std::uint64_t> model_seconds(const std::string& text) {
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > 4294967) return std::nullopt;
    }
    if (value == 0) return std::nullopt;
    return value;
}

model_plan model_options(const std::vector<std::string>& given, const std::optional<std::string>& variable) {
    const bool x11 = !given.empty() && named(given.front(), "x11");
    const std::vector<std::string> arguments(given.begin() + (x11 ? 1 : 0), given.end());
    model_plan plan;
    if (!x11 && arguments.size() == 1 && named(arguments.front(), "idle-status")) {
        plan.what = kind::idle_status;
    } else if (!x11 && !arguments.empty() && named(arguments.front(), "idle")) {
        if (arguments.size() != 2) return refused();
        const auto seconds = model_seconds(arguments[1]);
        if (!seconds) return refused({arguments[1]});
        plan.what = kind::idle;
        plan.idle_seconds = *seconds;
    } else if (arguments.size() == 1 && named(arguments.front(), "background")) {
        plan.what = kind::background;
        plan.needs_display = true;
    } else {
        plan = model_x_and_switches(arguments, variable);
    }
    plan.x11 = x11 && plan.what != kind::refused;
    return plan;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool variable_set = (data[0] & 1) != 0;
    std::vector<std::string> pieces(1);
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] == 0) {
            pieces.emplace_back();
        } else {
            pieces.back() += static_cast<char>(data[i]);
        }
    }
    for (const std::string& piece : pieces) {
        const std::uint32_t id = hack::read_window_id(piece);
        if (id != model_window_id(piece)) {
            broken("window id '" + piece + "' reads as " + std::to_string(id) + ", strtoul gives " +
                   std::to_string(model_window_id(piece)));
        }
    }
    const std::optional<std::string> variable = variable_set ? std::optional(pieces.front()) : std::nullopt;
    const std::vector<std::string> arguments(pieces.begin() + 1, pieces.end());

    const hack::launch plan = hack::read_options(arguments, variable ? variable->c_str() : nullptr);
    const model_plan wanted = model_options(arguments, variable);
    if (plan.what != wanted.what || plan.needs_display != wanted.needs_display || plan.x11 != wanted.x11 ||
        (wanted.what == kind::switches && plan.switches != wanted.switches) ||
        (wanted.what == kind::preview && plan.window != wanted.window) ||
        (wanted.what == kind::own_window && (plan.width != wanted.width || plan.height != wanted.height)) ||
        (wanted.what == kind::idle && plan.idle_seconds != wanted.idle_seconds) ||
        (wanted.what == kind::refused && wanted.names.empty() != plan.complaint.empty())) {
        fuzz_context = "arguments";
        for (const std::string& a : arguments) fuzz_context += " '" + a + "'";
        if (variable) fuzz_context += ", XSCREENSAVER_WINDOW '" + *variable + "'";
        broken("not the plan that the model gives (complaint '" + plan.complaint + "')");
    }
    for (const std::string& name : wanted.names) {
        if (plan.complaint.find(name) == std::string::npos) {
            broken("the complaint '" + plan.complaint + "' does not name '" + name + "'");
        }
    }
    return 0;
}
