/*
 * Turns the saver's arguments into a launch plan that main acts on. read_options strips a leading
 * --x11, then picks the mode by the first argument: the idle options, --background, the
 * XScreenSaver options that read_x_options handles, or else the design's switches, joined back
 * into one line and checked by the host's grammar through mode_of. Window ids come from
 * read_window_id and sizes from read_size. Any parse failure yields a refused plan, with a
 * complaint only where the usage line alone would not say what went wrong. on_wayland then decides
 * from the finished plan whether the Wayland program runs it.
 */
#include "programs/hack/hack_options.h"

#include <limits>

#include "host/switch_grammar.h"
#include "programs/common/option_values.h"

namespace hack {

namespace {

// XScreenSaver writes its options with one dash or two.
bool is_option(const std::string& argument, const char* name) {
    // Both "-root" and "--root" match; a prefix or a "name=value" form does not.
    return argument == std::string("-") + name || argument == std::string("--") + name;
}

bool is_x_option(const std::string& argument) {
    return is_option(argument, "root") || is_option(argument, "window-id") || is_option(argument, "window") ||
           is_option(argument, "geometry");
}

// The mode that the host will run for these switches: it reads the same line again when it runs,
// so the grammar is asked here rather than repeated.
saver_switch mode_of(const std::string& switches) {
    // Builds the same line that command_line will hand the host, so the grammar sees it here in
    // the shape it will see at run time.
    const std::string line = command_line(switches);
    return read_switch(command_tail(line.c_str())).mode;
}

// The default empty complaint means main prints the usage line alone.
launch refuse(std::string complaint = {}) {
    launch refused;
    refused.what = launch::kind::refused;
    refused.complaint = std::move(complaint);
    return refused;
}

// The last of -root, -window-id and -window counts, as XScreenSaver's settings program may add
// its own to the command of the programs list.
launch read_x_options(const std::vector<std::string>& arguments, const char* xscreensaver_window) {
    launch plan;
    bool mode_given = false;
    // Each mode option overwrites what and window, so "-root -window-id 42" gives a preview in
    // window 42.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (is_option(argument, "root")) {
            plan.what = launch::kind::preview;
            plan.window = 0;
            // With XSCREENSAVER_WINDOW unset, window stays 0, which main turns into the root
            // window; a set value that reads as 0 is refused.
            if (xscreensaver_window != nullptr) {
                plan.window = read_window_id(xscreensaver_window);
                if (plan.window == 0) {
                    return refuse("vellomar: XSCREENSAVER_WINDOW is not a window id: " +
                                  std::string(xscreensaver_window));
                }
            }
        } else if (is_option(argument, "window-id")) {
            // -window-id as the last argument has no id to read.
            if (i + 1 == arguments.size()) return refuse();
            plan.what = launch::kind::preview;
            // The ++i consumes the id, so the loop does not take it for an option.
            plan.window = read_window_id(arguments[++i]);
            if (plan.window == 0) return refuse("vellomar: not a window id: " + arguments[i]);
        } else if (is_option(argument, "window")) {
            plan.what = launch::kind::own_window;
        } else if (is_option(argument, "geometry")) {
            if (i + 1 == arguments.size() ||
                !programs::read_size(arguments[++i], programs::largest_window_side, plan.width, plan.height))
                return refuse();
            // -geometry sets only the size, not a mode, so it skips mode_given: "-geometry
            // 800x600" alone is refused.
            continue;
        } else {
            // Any other argument, including a design switch after an X option, refuses the whole
            // line.
            return refuse();
        }
        mode_given = true;
    }
    if (!mode_given) return refuse();
    // Every X option draws in an X window, so these plans always need the display.
    plan.needs_display = true;
    return plan;
}

}  // namespace

std::string command_line(const std::string& switches) { return "vellomar " + switches; }

std::uint32_t read_window_id(const std::string& text) {
    // Hex needs a digit after 0x: "0x" alone is read as decimal and fails on the x.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    // Only an empty text reaches this, since hex needs more than two characters.
    if (digits.empty()) return 0;
    const std::uint64_t base = hex ? 16 : 10;
    std::uint64_t value = 0;
    for (const char c : digits) {
        std::uint64_t digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<std::uint64_t>(c - '0');
        } else if (hex && c >= 'a' && c <= 'f') {
            digit = static_cast<std::uint64_t>(c - 'a') + 10;
        } else if (hex && c >= 'A' && c <= 'F') {
            digit = static_cast<std::uint64_t>(c - 'A') + 10;
        } else {
            return 0;
        }
        // Checking after each digit stops at the first value past 32 bits, long before the 64-bit
        // value could wrap; 4294967296 returns 0.
        value = value * base + digit;
        if (value > std::numeric_limits<std::uint32_t>::max()) return 0;
    }
    // A literal "0" also returns 0, which callers treat as not a window id.
    return static_cast<std::uint32_t>(value);
}

launch read_options(const std::vector<std::string>& given, const char* xscreensaver_window) {
    // --x11 comes first, before the mode it applies to.
    const bool x11 = !given.empty() && is_option(given.front(), "x11");
    // --x11 counts only in first place; anywhere else it is just another argument for the branches
    // below.
    const std::vector<std::string> arguments(given.begin() + (x11 ? 1 : 0), given.end());
    launch plan;
    // With --x11 given, the idle options skip these branches and reach the switches branch as
    // plain text.
    if (!x11 && arguments.size() == 1 && is_option(arguments.front(), "idle-status")) {
        plan.what = launch::kind::idle_status;
    } else if (!x11 && !arguments.empty() && is_option(arguments.front(), "idle")) {
        // --idle with no value, or with more after it, gets the usage line alone.
        if (arguments.size() != 2) return refuse();
        if (!programs::read_number(arguments[1], 1, programs::longest_idle_seconds, plan.idle_seconds)) {
            return refuse("vellomar: --idle takes a number of seconds from 1 to " +
                          std::to_string(programs::longest_idle_seconds) + ": " + arguments[1]);
        }
        plan.what = launch::kind::idle;
    } else if (arguments.size() == 1 && is_option(arguments.front(), "background")) {
        plan.what = launch::kind::background;
        plan.needs_display = true;
    } else if (!arguments.empty() && is_x_option(arguments.front())) {
        plan = read_x_options(arguments, xscreensaver_window);
    } else {
        // The switches are joined with single spaces, so the arguments "/p" and "42" become "/p
        // 42".
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            plan.switches += (i == 0 ? "" : " ") + arguments[i];
        }
        const saver_switch mode = mode_of(plan.switches);
        if (mode == saver_switch::refused) return refuse();
        // Only full-screen and preview modes set needs_display; every other mode the grammar
        // returns leaves it false.
        plan.needs_display = mode == saver_switch::full_screen || mode == saver_switch::preview;
    }
    // The refused plans returned early never get here; only one from read_x_options can, and it
    // keeps x11 false.
    plan.x11 = x11 && plan.what != launch::kind::refused;
    return plan;
}

bool on_wayland(const launch& plan, const char* wayland_display) {
    // --x11, or an unset or empty WAYLAND_DISPLAY, keeps every plan on X11.
    if (plan.x11 || wayland_display == nullptr || *wayland_display == '\0') return false;
    switch (plan.what) {
    case launch::kind::own_window:
    case launch::kind::background:
        return true;
    case launch::kind::switches:
        // Of the design's switches, only a full-screen line moves; "/p ID" names an X window and
        // stays.
        return mode_of(plan.switches) == saver_switch::full_screen;
    default:
        return false;
    }
}

}  // namespace hack
