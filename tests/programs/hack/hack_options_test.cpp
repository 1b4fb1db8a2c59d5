/*
 * Checks hack::read_options, which reads a hack's argument list together with the value given for
 * XSCREENSAVER_WINDOW and returns a hack::launch plan. Each test runs a table of rows through it
 * and compares the plan's fields with the row's expectations. The rows cover Windows-style
 * switches handed on as written, xscreensaver's -root and -window-id previews, the own window and
 * its geometry, refusals and their complaints, the Wayland choice made by hack::on_wayland, and
 * the idle watcher's options. hack::read_window_id is also tested on its own. No state passes
 * between rows or tests, since every call builds a fresh plan.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "programs/hack/hack_options.h"

namespace {

using kind = hack::launch::kind;
using arguments = std::vector<std::string>;

// One row of the first two tables: the arguments, the value passed for XSCREENSAVER_WINDOW, and
// the plan fields expected back; each test compares only some of these fields.
struct options_case {
    arguments given;
    // nullptr is passed as the unset value. The refusal table shows that an empty string is
    // treated differently: it is refused rather than read as no window.
    const char* xscreensaver_window;
    kind what;
    // The arguments joined by single spaces, as in {"/p", "1234"} giving "/p 1234". Only the first
    // test compares this field.
    std::string switches;
    // The window a preview draws into. Only the second test compares this field.
    std::uint32_t window;
    bool needs_display;
};

// The rows expect every switch to stay unparsed text. needs_display is true for the s, p and l
// letters in either case, even with a doubled slash, a leading tab or a value of 0. It is false
// for c, a, a bare slash and no arguments. A set XSCREENSAVER_WINDOW does not turn "/s" into a
// preview.
TEST(hack_options, the_design_switches_pass_to_the_host_as_written) {
    const options_case cases[] = {
        {{}, nullptr, kind::switches, "", 0, false},
        {{"/s"}, nullptr, kind::switches, "/s", 0, true},
        {{"-S"}, nullptr, kind::switches, "-S", 0, true},
        {{"//save"}, nullptr, kind::switches, "//save", 0, true},
        {{"\t/s"}, nullptr, kind::switches, "\t/s", 0, true},
        {{"/p", "1234"}, nullptr, kind::switches, "/p 1234", 0, true},
        {{"/l1234"}, nullptr, kind::switches, "/l1234", 0, true},
        {{"/p", "0"}, nullptr, kind::switches, "/p 0", 0, true},
        {{"/p:1234"}, nullptr, kind::switches, "/p:1234", 0, true},
        {{"/c"}, nullptr, kind::switches, "/c", 0, false},
        {{"/C:1234"}, nullptr, kind::switches, "/C:1234", 0, false},
        {{"/a", "77"}, nullptr, kind::switches, "/a 77", 0, false},
        {{"/", "-"}, nullptr, kind::switches, "/ -", 0, false},
        {{"/s"}, "0x60000C", kind::switches, "/s", 0, true},
    };
    for (const options_case& c : cases) {
        const hack::launch plan = hack::read_options(c.given, c.xscreensaver_window);
        // front() on an empty vector is undefined, so the row with no arguments gets a fixed
        // label.
        const std::string name = c.given.empty() ? "(nothing)" : c.given.front();
        EXPECT_EQ(plan.what, c.what) << name;
        EXPECT_EQ(plan.switches, c.switches) << name;
        EXPECT_EQ(plan.needs_display, c.needs_display) << name;
    }
}

// -root takes its window from XSCREENSAVER_WINDOW, in hex or decimal, and gets 0 when it is unset.
// -window-id names its window directly. When both options are given, the later one decides:
// "--root --window-id 77" gives 77, and "-window-id 77 -root" gives the variable's 0x60000C. One
// or two dashes work alike.
TEST(hack_options, xscreensaver_options_make_a_preview_in_the_window_they_name) {
    const options_case cases[] = {
        {{"-root"}, nullptr, kind::preview, "", 0, true},
        {{"--root"}, "0x60000C", kind::preview, "", 0x60000C, true},
        {{"-root"}, "6291468", kind::preview, "", 6291468, true},
        {{"-window-id", "0x60000C"}, nullptr, kind::preview, "", 0x60000C, true},
        {{"--window-id", "1234"}, "0x60000C", kind::preview, "", 1234, true},
        {{"--root", "--window-id", "77"}, "0x60000C", kind::preview, "", 77, true},
        {{"-window-id", "77", "-root"}, "0x60000C", kind::preview, "", 0x60000C, true},
        {{"-window"}, nullptr, kind::own_window, "", 0, true},
    };
    for (const options_case& c : cases) {
        const hack::launch plan = hack::read_options(c.given, c.xscreensaver_window);
        // Every row here has at least one argument, so front() is defined.
        EXPECT_EQ(plan.what, c.what) << c.given.front();
        EXPECT_EQ(plan.window, c.window) << c.given.front();
        EXPECT_EQ(plan.needs_display, c.needs_display) << c.given.front();
    }
}

// The geometry is WIDTHxHEIGHT and may come before or after -window. A height of 32767 is
// accepted, and the refusal table shows that 32768 is refused.
TEST(hack_options, the_own_window_is_1280_by_720_unless_a_geometry_is_given) {
    const struct {
        arguments given;
        std::int32_t width;
        std::int32_t height;
    } cases[] = {
        {{"-window"}, 1280, 720},
        {{"--window", "-geometry", "640x480"}, 640, 480},
        {{"--geometry", "1x32767", "-window"}, 1, 32767},
    };
    for (const auto& c : cases) {
        const hack::launch plan = hack::read_options(c.given, nullptr);
        // ASSERT_EQ returns from the whole test body on failure, so the rows after a wrong kind
        // are not checked.
        ASSERT_EQ(plan.what, kind::own_window) << c.given.back();
        EXPECT_EQ(plan.width, c.width) << c.given.back();
        EXPECT_EQ(plan.height, c.height) << c.given.back();
    }
}

// Refusals include unknown switch letters, a non-ASCII byte, a tab between the slash and the
// letter, and xscreensaver options other than those read. A geometry without -window is refused,
// as is a geometry that lacks a height, has a zero side, exceeds 32767, carries offsets or is
// negative. A -window-id without a value is refused too. A bad window id names itself in the
// complaint. An unreadable or empty XSCREENSAVER_WINDOW names the variable.
TEST(hack_options, what_neither_grammar_reads_is_refused) {
    const struct {
        arguments given;
        const char* xscreensaver_window;
        std::string complaint_names;  // empty: the usage line alone
    } cases[] = {
        {{"/x"}, nullptr, ""},
        {{"/?"}, nullptr, ""},
        {{"\x80"}, nullptr, ""},
        {{"/\ts"}, nullptr, ""},
        {{"--foo"}, nullptr, ""},
        {{"-fps"}, nullptr, ""},
        {{"-root", "-fps"}, nullptr, ""},
        {{"-geometry", "640x480"}, nullptr, ""},
        {{"-window", "-geometry"}, nullptr, ""},
        {{"-window", "-geometry", "640"}, nullptr, ""},
        {{"-window", "-geometry", "0x480"}, nullptr, ""},
        {{"-window", "-geometry", "640x32768"}, nullptr, ""},
        {{"-window", "-geometry", "640x480+10+10"}, nullptr, ""},
        {{"-window", "-geometry", "-640x480"}, nullptr, ""},
        {{"-window-id"}, nullptr, ""},
        {{"-window-id", "0"}, nullptr, "0"},
        {{"-window-id", "window"}, nullptr, "window"},
        {{"--window-id", "0x100000000"}, nullptr, "0x100000000"},
        {{"-root"}, "root", "XSCREENSAVER_WINDOW"},
        {{"-root"}, "", "XSCREENSAVER_WINDOW"},
    };
    for (const auto& c : cases) {
        const hack::launch plan = hack::read_options(c.given, c.xscreensaver_window);
        EXPECT_EQ(plan.what, kind::refused) << c.given.back();
        if (c.complaint_names.empty()) {
            EXPECT_EQ(plan.complaint, "") << c.given.back();
        } else {
            // find only checks that the complaint contains the text, so the rest of its wording is
            // free to change.
            EXPECT_NE(plan.complaint.find(c.complaint_names), std::string::npos) << plan.complaint;
        }
    }
}

// read_window_id answers 0 for every text it cannot read, so 0 also works as the failure value.
// This is why "-window-id 0" is refused. Hex needs a 0x or 0X prefix, so "12ab" fails. Signs,
// spaces, a bare "0x" and anything above 0xFFFFFFFF also fail.
TEST(hack_options, window_ids_are_decimal_or_hex_after_0x_and_fit_32_bits) {
    const struct {
        std::string text;
        std::uint32_t id;
    } cases[] = {
        {"1234", 1234},
        {"0x60000C", 0x60000C},
        {"0X1f", 31},
        {"0xffffffff", 0xFFFFFFFF},
        {"4294967295", 4294967295u},
        {"4294967296", 0},
        {"0x100000000", 0},
        {"99999999999999999999999", 0},
        {"0x", 0},
        {"", 0},
        {"-5", 0},
        {"+5", 0},
        {"12 ", 0},
        {"0x12g", 0},
        {"12ab", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(hack::read_window_id(c.text), c.id) << c.text;
}

// on_wayland takes the plan and the WAYLAND_DISPLAY value. It is true for save switches, the own
// window and --background when that value is non-empty, unless --x11 came first. It is false for
// any preview and for /p and /c, whatever the session.
TEST(hack_options, a_wayland_session_takes_full_screen_own_window_and_background_unless_x11_is_asked_for) {
    const struct {
        arguments given;
        const char* xscreensaver_window;
        const char* wayland_display;
        kind what;
        bool wayland;
    } cases[] = {
        {{"/s"}, nullptr, "wayland-1", kind::switches, true},
        {{"-S"}, nullptr, "wayland-1", kind::switches, true},
        {{"/s"}, nullptr, nullptr, kind::switches, false},
        {{"/s"}, nullptr, "", kind::switches, false},
        {{"--x11", "/s"}, nullptr, "wayland-1", kind::switches, false},
        {{"-x11", "/s"}, nullptr, "wayland-1", kind::switches, false},
        {{"-window"}, nullptr, "wayland-1", kind::own_window, true},
        {{"--x11", "-window", "-geometry", "640x480"}, nullptr, "wayland-1", kind::own_window, false},
        {{"--background"}, nullptr, "wayland-1", kind::background, true},
        {{"-background"}, nullptr, "wayland-1", kind::background, true},
        {{"--background"}, nullptr, nullptr, kind::background, false},
        {{"--x11", "--background"}, nullptr, "wayland-1", kind::background, false},
        // Windows named by an id are X windows, whatever the session.
        {{"-root"}, "0x60000C", "wayland-1", kind::preview, false},
        {{"-root"}, nullptr, "wayland-1", kind::preview, false},
        {{"-window-id", "77"}, nullptr, "wayland-1", kind::preview, false},
        {{"/p", "1234"}, nullptr, "wayland-1", kind::switches, false},
        {{"/c"}, nullptr, "wayland-1", kind::switches, false},
    };
    for (const auto& c : cases) {
        const hack::launch plan = hack::read_options(c.given, c.xscreensaver_window);
        // PrintToString shows the whole argument list, because the first argument alone would not
        // tell these rows apart.
        const std::string name = testing::PrintToString(c.given);
        EXPECT_EQ(plan.what, c.what) << name;
        EXPECT_EQ(hack::on_wayland(plan, c.wayland_display), c.wayland) << name;
    }
}

// After the switches, the host's grammar reads what it reads, as for any other tail.
TEST(hack_options, background_stands_alone_and_x11_comes_once) {
    // Each of these lists would be a fine plan without its extra or repeated option, so only the
    // combination causes the refusal.
    const arguments refused[] = {
        {"--x11", "--x11", "/s"},
        {"--background", "/s"},
        {"-window", "--background"},
        {"--background", "--background"},
    };
    for (const arguments& given : refused) {
        EXPECT_EQ(hack::read_options(given, nullptr).what, kind::refused) << testing::PrintToString(given);
    }
}

// 4294967 is the largest accepted value: as milliseconds it is 4294967000, which is below
// 4294967295, while 4294968 s would go past it. A value of 0 gets its own "--idle takes"
// complaint. --idle and --idle-status are each refused with anything else, --x11 included. --help
// is refused with the usage line alone.
TEST(hack_options, idle_takes_a_number_of_seconds_and_stands_alone) {
    const struct {
        arguments given;
        kind what;
        std::uint64_t seconds;
        std::string complaint_names;  // for a refusal; empty: the usage line alone
    } cases[] = {
        {{"--idle", "300"}, kind::idle, 300, ""},
        {{"-idle", "1"}, kind::idle, 1, ""},
        {{"--idle", "4294967"}, kind::idle, 4294967, ""},
        {{"--idle", "4294968"}, kind::refused, 0, "4294968"},
        {{"--idle", "0"}, kind::refused, 0, "--idle takes"},
        {{"--idle", "-5"}, kind::refused, 0, "-5"},
        {{"--idle", "5m"}, kind::refused, 0, "5m"},
        {{"--idle"}, kind::refused, 0, ""},
        {{"--idle", "300", "/s"}, kind::refused, 0, ""},
        {{"--x11", "--idle", "300"}, kind::refused, 0, ""},
        {{"--idle-status"}, kind::idle_status, 0, ""},
        {{"-idle-status"}, kind::idle_status, 0, ""},
        {{"--idle-status", "300"}, kind::refused, 0, ""},
        {{"--idle", "--idle-status"}, kind::refused, 0, "--idle-status"},
        {{"--x11", "--idle-status"}, kind::refused, 0, ""},
        {{"--help"}, kind::refused, 0, ""},
    };
    for (const auto& c : cases) {
        const hack::launch plan = hack::read_options(c.given, nullptr);
        const std::string name = testing::PrintToString(c.given);
        EXPECT_EQ(plan.what, c.what) << name;
        // Refused rows expect idle_seconds to stay 0, as does --idle-status.
        EXPECT_EQ(plan.idle_seconds, c.seconds) << name;
        if (c.complaint_names.empty()) {
            EXPECT_EQ(plan.complaint, "") << name;
        } else {
            EXPECT_NE(plan.complaint.find(c.complaint_names), std::string::npos) << plan.complaint;
        }
        // The watcher opens no display of its own here: it runs in X11 and Wayland sessions alike.
        EXPECT_FALSE(plan.needs_display) << name;
        // An idle plan is never a Wayland plan, even in a Wayland session.
        EXPECT_FALSE(hack::on_wayland(plan, "wayland-1")) << name;
    }
}

}  // namespace
