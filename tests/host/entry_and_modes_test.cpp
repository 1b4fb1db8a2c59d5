/*
 * Checks how the saver's entry point chooses a mode from its command line and the platform family,
 * what start-up does before the guarded dispatch, and how the handle parser reads its decimal
 * text. Every case runs against the scripted platform from a fresh host state. The scripted seam
 * records each platform call as a line, and the tests compare those lines with the expected ones.
 * The first recorded call that opens a dialog, finds the saver class, reads a client rectangle or
 * asks for a password change shows which mode ran.
 */
#include <string>
#include <vector>

#include "host_fixture.h"

namespace {

// Both handles are among the scripted live windows. foreground is also the scripted foreground
// window, which configuration and password change fall back to when the given handle is missing or
// not live.
constexpr platform::window_handle live_window = 1234;
constexpr platform::window_handle foreground = 777;
// A handle above 2^32, as 64-bit Windows can give: 2^32 + 1234.
constexpr platform::window_handle wide_window = 4294968530u;
// The host tests run on a 64-bit build, whose handles are read whole.
static_assert(sizeof(platform::window_handle) == 8);

// The entry never returns on its own: it ends in the scripted exit_process, which throws
// process_exit. The code carried by that exception is the exit code the process would have had.
std::int32_t run_entry() {
    try {
        saver_entry();
    } catch (const scripted::process_exit& exit) {
        return exit.code;
    }
}

// The first call that shows which mode ran, or "" when none did.
std::string mode_call() {
    // Only these four calls mark a mode. Other recorded calls, such as start-up steps or
    // exit_process, are filtered out before the first one is taken.
    const std::vector<std::string> modes =
        scripted::calls_of({"show_dialog", "find_window", "client_rectangle", "call_change_password"});
    return modes.empty() ? "" : modes.front();
}

// 4194304 is the instance handle 0x400000 that the start-up test sees, and the last number in each
// line is the window handle that the mode was given. The wide lines show that a handle of 2^32 +
// 1234 reaches the call whole, not cut to 1234.
const std::string full_screen = "find_window(WindowsScreenSaverClass,Screen Saver)";
const std::string preview_in_1234 = "client_rectangle(1234)";
const std::string preview_in_12 = "client_rectangle(12)";
const std::string preview_in_wide = "client_rectangle(4294968530)";
const std::string config_without_parent = "show_dialog(4194304,2003,0)";
const std::string config_in_1234 = "show_dialog(4194304,2003,1234)";
const std::string config_in_foreground = "show_dialog(4194304,2003,777)";
const std::string config_in_wide = "show_dialog(4194304,2003,4294968530)";
const std::string password_in_1234 = "call_change_password(PwdChangePasswordA,SCRSAVE,1234)";
const std::string password_in_foreground = "call_change_password(PwdChangePasswordA,SCRSAVE,777)";
const std::string password_in_wide = "call_change_password(PwdChangePasswordA,SCRSAVE,4294968530)";
// Stands for a run in which none of the mode calls was recorded, for example an unknown switch or
// a rejected preview handle.
const std::string nothing;

// mode refers to one of the namespace-level strings above, which outlive every case table.
struct command_case {
    const char* command_line;
    bool older;
    std::int32_t exit_code;
    const std::string& mode;
};

class command_line_test : public host_test {};

// Examples the table pins down. "/p 18446744073709552850" wraps modulo 2^64 to 1234, a live
// window, so preview runs. "/p 4294967296" reads as 2^32, which is not live, so no mode runs.
// "/c:1234" takes the handle only after a colon, so "/c 1234" and "/c:999" fall back to the
// foreground window 777. "/a" runs only on the older family, and "/a:1234" falls back to the
// foreground. An unclosed quote swallows the switch, which leaves the configuration dialog without
// a parent.
TEST_F(command_line_test, tail_and_switch_grammar) {
    const command_case cases[] = {
        {"vellomar.scr", false, -1, config_without_parent},
        {"vellomar.scr   ", false, -1, config_without_parent},
        {"vellomar.scr /// ", false, -1, config_without_parent},
        {"\"C:\\Program Files\\vellomar.scr\" /s", false, 0, full_screen},
        {"\"C:\\Program Files\\vellomar.scr\"/s", false, 0, full_screen},
        {"\"C:\\Program Files\\vellomar.scr /s", false, -1, config_without_parent},
        {"C:\\saver.scr /s", false, 0, full_screen},
        {"vellomar.scr\t \t/s", false, 0, full_screen},
        {"v\xE9llomar.scr /s", false, 0, full_screen},
        {"vellomar.scr /s", false, 0, full_screen},
        {"vellomar.scr -s", false, 0, full_screen},
        {"vellomar.scr /S", false, 0, full_screen},
        {"vellomar.scr s", false, 0, full_screen},
        {"vellomar.scr //S", false, 0, full_screen},
        {"vellomar.scr /save", false, 0, full_screen},
        {"vellomar.scr - / s", false, 0, full_screen},
        {"vellomar.scr /\ts", false, -1, nothing},
        {"vellomar.scr /p 1234", false, 0, preview_in_1234},
        {"vellomar.scr /p1234", false, 0, preview_in_1234},
        {"vellomar.scr /P   1234", false, 0, preview_in_1234},
        {"vellomar.scr /l 1234", false, 0, preview_in_1234},
        {"vellomar.scr /L1234", false, 0, preview_in_1234},
        {"vellomar.scr /p 1234xyz", false, 0, preview_in_1234},
        {"vellomar.scr /p 4294968530", false, 0, preview_in_wide},
        {"vellomar.scr /p 18446744073709552850", false, 0, preview_in_1234},
        {"vellomar.scr /p 12\xB3"
         "4",
         false, 0, preview_in_12},
        {"vellomar.scr /p 0", false, -1, nothing},
        {"vellomar.scr /p", false, -1, nothing},
        {"vellomar.scr /p:1234", false, -1, nothing},
        {"vellomar.scr /p x", false, -1, nothing},
        {"vellomar.scr /p\t1234", false, -1, nothing},
        {"vellomar.scr /p 999", false, -1, nothing},
        {"vellomar.scr /p 4294967296", false, -1, nothing},
        {"vellomar.scr /c:4294968530", false, -1, config_in_wide},
        {"vellomar.scr /a 4294968530", true, 0, password_in_wide},
        {"vellomar.scr /c:1234", false, -1, config_in_1234},
        {"vellomar.scr /C:1234", false, -1, config_in_1234},
        {"vellomar.scr /c 1234", false, -1, config_in_foreground},
        {"vellomar.scr /c1234", false, -1, config_in_foreground},
        {"vellomar.scr /c: 1234", false, -1, config_in_foreground},
        {"vellomar.scr /c:0", false, -1, config_in_foreground},
        {"vellomar.scr /c:999", false, -1, config_in_foreground},
        {"vellomar.scr /c", false, -1, config_in_foreground},
        {"vellomar.scr /a 1234", false, -1, nothing},
        {"vellomar.scr /a", false, -1, nothing},
        {"vellomar.scr /a 1234", true, 0, password_in_1234},
        {"vellomar.scr /A1234", true, 0, password_in_1234},
        {"vellomar.scr /a", true, 0, password_in_foreground},
        {"vellomar.scr /a 999", true, 0, password_in_foreground},
        {"vellomar.scr /a:1234", true, 0, password_in_foreground},
        {"vellomar.scr /x", false, -1, nothing},
        {"vellomar.scr /?", false, -1, nothing},
        {"vellomar.scr /\xD3", false, -1, nothing},
        {"vellomar.scr \x80s", false, -1, nothing},
        {"vellomar.scr 1234", false, -1, nothing},
    };
    for (const command_case& c : cases) {
        SCOPED_TRACE(std::string(c.command_line) + (c.older ? " (older family)" : " (newer family)"));
        // Without this call, host state and the script would carry over from the previous case.
        // The fixture runs SetUp only once, before the loop.
        SetUp();
        scripted::script& script = scripted::setup();
        script.command_line = c.command_line;
        script.older_family = c.older;
        // 999, 0 and 4294967296 are deliberately left out of this list, so that handles which
        // parse but are not live windows either reject preview or send configuration and password
        // change to the foreground window.
        script.live_windows = {live_window, 12, foreground, wide_window};
        script.foreground = foreground;
        // Password change resolves PwdChangePasswordA from MPR.DLL. Scripting the module as
        // loadable is what lets the older-family "/a" cases reach call_change_password.
        script.loadable_modules = {{"MPR.DLL", 0x7100}};
        script.entries = {{"MPR.DLL", {"PwdChangePasswordA"}}};

        EXPECT_EQ(run_entry(), c.exit_code);
        EXPECT_EQ(mode_call(), c.mode);
        // Every path, whether a mode ran or none did, ends in exactly one exit_process.
        EXPECT_EQ(scripted::count_of("exit_process"), 1u);
    }
}

// A bare program name takes the configuration path. The list fixes the order: instance, heap
// termination on corruption, common controls and the family check all come before run_guarded, and
// the dialog's -1 becomes the exit code.
TEST_F(host_test, start_up_runs_in_order_before_the_guarded_dispatch) {
    scripted::setup().command_line = "vellomar.scr";

    EXPECT_EQ(run_entry(), -1);
    const std::vector<std::string> expected = {
        "command_line", "own_instance", "enable_heap_termination_on_corruption", "init_common_controls",
        "older_family", "run_guarded",  "show_dialog(4194304,2003,0)",           "exit_process(-1)",
    };
    EXPECT_EQ(scripted::calls(), expected);
    // The scripted own_instance yields 0x400000, the same value that appears as the first argument
    // of show_dialog.
    EXPECT_EQ(instance_handle, 0x400000u);
}

TEST_F(host_test, older_family_follows_the_platform) {
    for (const bool older : {false, true}) {
        SetUp();
        scripted::setup().older_family = older;
        // "/x" selects no mode, so only the start-up family check sets older_family. This shows it
        // is set before dispatch, whatever the switch.
        saver_main(0x400000, "/x");
        EXPECT_EQ(older_family, older);
    }
}

TEST_F(host_test, configuration_dialog_has_no_settings) {
    scripted::setup().dialog_result = -1;

    // An empty tail opens the configuration dialog, and saver_main passes the dialog's scripted
    // result of -1 straight through.
    EXPECT_EQ(saver_main(0x400000, ""), -1);
    EXPECT_EQ(scripted::seen().dialog, &config_dialog_proc);
    // WM_INITDIALOG, WM_COMMAND, WM_CLOSE: none handled.
    for (const std::uint32_t message : {0x0110u, 0x0111u, 0x0010u}) {
        // The procedure answers 0 for every message, so the dialog gets only the system's default
        // behaviour.
        EXPECT_EQ(config_dialog_proc(5, message, 1, 0), 0);
    }
}

// Read modulo 2^32 by a 32-bit build, as the design's Windows reads it, and modulo 2^64 by a
// 64-bit one; the expected values are those residues.
TEST_F(host_test, parse_window_handle_reads_leading_decimal_digits_with_wrap) {
    // Example: "4294968530" is 2^32 + 1234, so it gives 1234 at 32 bits and the full value at 64
    // bits. Reading stops at the first non-digit, so "1234xyz" gives 1234 and "7\xB5" gives 7. A
    // leading sign, space or "0x" gives 0.
    const struct {
        const char* text;
        std::uint32_t value32;
        std::uint64_t value64;
    } cases[] = {
        {"", 0, 0},
        {"0", 0, 0},
        {"1234", 1234, 1234},
        {"1234xyz", 1234, 1234},
        {"0042", 42, 42},
        {"4294967295", 4294967295u, 4294967295u},
        {"4294967296", 0, 4294967296u},
        {"4294968530", 1234, 4294968530u},
        {"99999999999999999999", 1661992959, 7766279631452241919u},
        {"18446744073709551615", 4294967295u, 18446744073709551615u},
        {"18446744073709552850", 1234, 1234},
        {"-5", 0, 0},
        {"+5", 0, 0},
        {" 5", 0, 0},
        {"0x1F", 0, 0},
        {"7\xB5", 7, 7},
        {"\xB5", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_decimal_handle<std::uint32_t>(c.text), c.value32);
        EXPECT_EQ(parse_decimal_handle<std::uint64_t>(c.text), c.value64);
        // On this 64-bit build parse_window_handle must agree with the 64-bit reading in every
        // case.
        EXPECT_EQ(parse_window_handle(c.text), c.value64);
    }
}

// A processor exception in the mode: the handler switches the system's saver-running state
// off (older family only) and the result is -1.
TEST_F(host_test, crash_guard_turns_saver_running_off_and_returns_minus_one) {
    // Only the older family turns the system's saver-running state on before the window exists, so
    // only it has a state for the handler to turn back off. The newer family records no such call
    // at all.
    const struct {
        bool older;
        std::vector<std::string> running;
    } cases[] = {
        {true, {"set_screen_saver_running(1)", "set_screen_saver_running(0)"}},
        {false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.older ? "older family" : "newer family");
        SetUp();
        scripted::script& script = scripted::setup();
        script.older_family = c.older;
        // A readable registry value of 1 together with PASSWORD.CPL's VerifyScreenSavePwd puts the
        // full-screen path through its password set-up before the scripted fault is raised at
        // create_window.
        script.registry = platform::registry_read::ok;
        script.registry_value = 1;
        script.loadable_modules = {{"PASSWORD.CPL", 0x7000}};
        script.entries = {{"PASSWORD.CPL", {"VerifyScreenSavePwd"}}};
        script.new_window = 90;
        script.fault_at = "create_window";

        EXPECT_EQ(saver_main(0x400000, "/s"), -1);
        // For the older family, the state goes on and then off in that order, and never more than
        // once each.
        EXPECT_EQ(scripted::calls_of({"set_screen_saver_running"}), c.running);
    }
}

}  // namespace
