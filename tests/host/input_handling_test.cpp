/*
 * Tests the saver's two window procedures through the scripted platform: saver_window_proc, which
 * filters messages before passing them to saver_proc, and default_saver_proc, which decides when
 * input, activation or power events close the saver. Each case starts from a fresh host and
 * compares the return value and the recorded calls. Full screen and preview are set apart by
 * preview_mode. A set close_confirmed turns both procedures into plain default handling. Creation
 * and destruction are checked as a pair, because destruction restores the input context that
 * creation saved.
 */
#include <string>
#include <vector>

#include "host_fixture.h"

namespace {

// The saver window's handle. parent is the window that preview forwards help and context-menu
// requests to.
constexpr platform::window_handle saver = 90;
constexpr platform::window_handle parent = 1234;
// What the scripted default handling answers, so that its result can be told apart.
constexpr platform::lresult default_answer = 5;
// A WM_MOUSEMOVE's own client coordinates (500, 500), which the movement rule ignores.
constexpr platform::lparam far_client_point = 0x01F401F4;

using calls = std::vector<std::string>;

// result is what the procedure must return. expected is the full ordered list of recorded calls,
// so any extra call also fails the case.
struct message_case {
    std::uint32_t message;
    platform::wparam wparam;
    platform::lparam lparam;
    platform::lresult result;
    calls expected;
};

class input_handling_test : public host_test {
protected:
    // The script resets with every fresh host, so these values are set again each time. The
    // scripted cursor is placed at the saved point (100, 100), which leaves the city-block
    // distance at 0, so a WM_MOUSEMOVE that reads it never closes the saver.
    void SetUp() override {
        host_test::SetUp();
        scripted::setup().default_result = default_answer;
        scripted::setup().live_windows = {parent};
        saved_cursor = {100, 100};
        scripted::setup().cursor_positions = {{100, 100}};
    }

    // A single function drives both procedures, because they share the same signature.
    void run_cases(bool preview, const std::vector<message_case>& cases,
                   platform::lresult (*procedure)(platform::window_handle, std::uint32_t, platform::wparam,
                                                  platform::lparam)) {
        for (const message_case& c : cases) {
            SCOPED_TRACE(scripted::hex(c.message) + " wparam " + std::to_string(c.wparam));
            // SetUp clears host state, preview_mode among it, so preview_mode and the parent link
            // must be set after it, not before.
            SetUp();
            preview_mode = preview;
            scripted::setup().parents = {{saver, parent}};
            EXPECT_EQ(procedure(saver, c.message, c.wparam, c.lparam), c.result);
            EXPECT_EQ(scripted::calls(), c.expected);
        }
    }
};

// Several messages are handled here without any default handling: WM_SETTEXT, four system commands
// and the timer tick all return 0. Painting hides the cursor first. A key reaches saver_proc, then
// a close is posted, then it gets the default. The system command 0xF170 with lparam 2 posts its
// close before saver_proc even sees it.
TEST_F(input_handling_test, saver_window_proc_in_full_screen) {
    const std::vector<message_case> cases = {
        {msg::WM_SETTEXT, 0, 42, 0, {}},
        {msg::WM_PAINT,
         0,
         0,
         default_answer,
         {"hide_cursor", to_saver_proc(saver, msg::WM_PAINT), defaulted(saver, msg::WM_PAINT)}},
        {msg::WM_HELP,
         0,
         77,
         default_answer,
         {to_saver_proc(saver, msg::WM_HELP, 0, 77), defaulted(saver, msg::WM_HELP, 0, 77)}},
        {msg::WM_CONTEXTMENU,
         saver,
         77,
         default_answer,
         {to_saver_proc(saver, msg::WM_CONTEXTMENU, saver, 77), defaulted(saver, msg::WM_CONTEXTMENU, saver, 77)}},
        {msg::WM_KEYDOWN,
         0x41,
         0,
         default_answer,
         {to_saver_proc(saver, msg::WM_KEYDOWN, 0x41), posted(saver, msg::WM_CLOSE),
          defaulted(saver, msg::WM_KEYDOWN, 0x41)}},
        {msg::WM_SYSCOMMAND, 0xF140, 0, 0, {}},
        {msg::WM_SYSCOMMAND, 0xF142, 0, 0, {}},
        {msg::WM_SYSCOMMAND, 0xF040, 0, 0, {}},
        {msg::WM_SYSCOMMAND, 0xF050, 0, 0, {}},
        {msg::WM_SYSCOMMAND,
         0xF170,
         2,
         default_answer,
         {posted(saver, msg::WM_CLOSE), to_saver_proc(saver, msg::WM_SYSCOMMAND, 0xF170, 2),
          defaulted(saver, msg::WM_SYSCOMMAND, 0xF170, 2)}},
        {msg::WM_SYSCOMMAND,
         0xF060,
         0,
         default_answer,
         {to_saver_proc(saver, msg::WM_SYSCOMMAND, 0xF060), defaulted(saver, msg::WM_SYSCOMMAND, 0xF060)}},
        {msg::WM_TIMER, 1, 0, 0, {"sleep(0)", to_saver_proc(saver, msg::WM_TIMER, 1)}},
        {msg::WM_ACTIVATEAPP,
         1,
         0,
         default_answer,
         {to_saver_proc(saver, msg::WM_ACTIVATEAPP, 1), defaulted(saver, msg::WM_ACTIVATEAPP, 1)}},
    };
    run_cases(false, cases, saver_window_proc);
}

// In preview the cursor stays visible and no system command is swallowed. Help and the context
// menu go to the live parent instead of saver_proc: the message is posted with the parent's own
// handle as wparam, and the procedure answers 1.
TEST_F(input_handling_test, saver_window_proc_in_preview) {
    const std::vector<message_case> cases = {
        {msg::WM_SETTEXT, 0, 42, 0, {}},
        {msg::WM_PAINT, 0, 0, default_answer, {to_saver_proc(saver, msg::WM_PAINT), defaulted(saver, msg::WM_PAINT)}},
        {msg::WM_HELP, 0, 77, 1, {"parent_window(90)", "is_window(1234)", posted(parent, msg::WM_HELP, parent, 77)}},
        {msg::WM_CONTEXTMENU,
         saver,
         77,
         1,
         {"parent_window(90)", "is_window(1234)", posted(parent, msg::WM_CONTEXTMENU, parent, 77)}},
        {msg::WM_KEYDOWN,
         0x41,
         0,
         default_answer,
         {to_saver_proc(saver, msg::WM_KEYDOWN, 0x41), defaulted(saver, msg::WM_KEYDOWN, 0x41)}},
        {msg::WM_SYSCOMMAND,
         0xF140,
         0,
         default_answer,
         {to_saver_proc(saver, msg::WM_SYSCOMMAND, 0xF140), defaulted(saver, msg::WM_SYSCOMMAND, 0xF140)}},
        {msg::WM_SYSCOMMAND,
         0xF170,
         2,
         default_answer,
         {to_saver_proc(saver, msg::WM_SYSCOMMAND, 0xF170, 2), defaulted(saver, msg::WM_SYSCOMMAND, 0xF170, 2)}},
        {msg::WM_TIMER, 1, 0, 0, {"sleep(0)", to_saver_proc(saver, msg::WM_TIMER, 1)}},
    };
    run_cases(true, cases, saver_window_proc);
}

// Without a live parent the request is dropped, but the answer is still 1. The lookup stops at
// parent_window when the result is 0, and at is_window when the recorded parent no longer exists.
TEST_F(input_handling_test, help_in_preview_answers_one_without_a_live_parent) {
    const struct {
        const char* name;
        platform::window_handle parent_of_saver;
        calls expected;
    } cases[] = {
        {"no parent", 0, {"parent_window(90)"}},
        {"parent gone", 4321, {"parent_window(90)", "is_window(4321)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        preview_mode = true;
        scripted::setup().parents = {{saver, c.parent_of_saver}};
        EXPECT_EQ(saver_window_proc(saver, msg::WM_HELP, 0, 77), 1);
        EXPECT_EQ(scripted::calls(), c.expected);
    }
}

// After a confirmed close: ticks are dropped, input and paint get only the default handling.
TEST_F(input_handling_test, saver_window_proc_after_a_confirmed_close) {
    // Set once, before the loop. The loop then uses scripted::reset instead of SetUp, because
    // SetUp would also clear this flag.
    close_confirmed = 1;
    const std::vector<message_case> cases = {
        {msg::WM_TIMER, 1, 0, 0, {}},
        {msg::WM_PAINT, 0, 0, default_answer, {defaulted(saver, msg::WM_PAINT)}},
        {msg::WM_KEYDOWN, 0x41, 0, default_answer, {defaulted(saver, msg::WM_KEYDOWN, 0x41)}},
        {msg::WM_SYSKEYDOWN, 0x12, 0, default_answer, {defaulted(saver, msg::WM_SYSKEYDOWN, 0x12)}},
        {msg::WM_MOUSEMOVE,
         0,
         far_client_point,
         default_answer,
         {defaulted(saver, msg::WM_MOUSEMOVE, 0, far_client_point)}},
        {msg::WM_LBUTTONDOWN, 1, 0, default_answer, {defaulted(saver, msg::WM_LBUTTONDOWN, 1)}},
        {msg::WM_RBUTTONDOWN, 2, 0, default_answer, {defaulted(saver, msg::WM_RBUTTONDOWN, 2)}},
        {msg::WM_MBUTTONDOWN, 16, 0, default_answer, {defaulted(saver, msg::WM_MBUTTONDOWN, 16)}},
        {msg::WM_ACTIVATEAPP,
         0,
         0,
         default_answer,
         {to_saver_proc(saver, msg::WM_ACTIVATEAPP), defaulted(saver, msg::WM_ACTIVATEAPP)}},
    };
    for (const message_case& c : cases) {
        SCOPED_TRACE(scripted::hex(c.message));
        // reset clears the script, default_result among it, so the default answer must be scripted
        // again for each case.
        scripted::reset();
        scripted::setup().default_result = default_answer;
        EXPECT_EQ(saver_window_proc(saver, c.message, c.wparam, c.lparam), c.result);
        EXPECT_EQ(scripted::calls(), c.expected);
    }
}

// Creation looks up IMM32.DLL only if it is already loaded, then ImmAssociateContext. It detaches
// the window's context by passing 0 and keeps the one returned. It also saves the cursor (640, 360
// here) as the origin for the movement rule, and hides the cursor only in full screen. Destruction
// passes the kept context back only when it is non-zero: 76 here, and not 0.
TEST_F(input_handling_test, creation_detaches_the_input_method_and_destruction_restores_it) {
    const struct {
        const char* name;
        bool preview;
        bool imm_loaded;
        bool entry_found;
        platform::input_context previous;
        calls creation;
        calls destruction;
    } cases[] = {
        {"no input method",
         false,
         false,
         false,
         0,
         {"loaded_module(IMM32.DLL)", "cursor_position", "hide_cursor", to_saver_proc(saver, msg::WM_CREATE)},
         {"post_quit_message(0)", to_saver_proc(saver, msg::WM_DESTROY)}},
        {"no entry",
         false,
         true,
         false,
         0,
         {"loaded_module(IMM32.DLL)", "module_entry(IMM32.DLL,ImmAssociateContext)", "cursor_position", "hide_cursor",
          to_saver_proc(saver, msg::WM_CREATE)},
         {"post_quit_message(0)", to_saver_proc(saver, msg::WM_DESTROY)}},
        {"no context was attached",
         false,
         true,
         true,
         0,
         {"loaded_module(IMM32.DLL)", "module_entry(IMM32.DLL,ImmAssociateContext)",
          "call_associate_context(ImmAssociateContext,90,0)", "cursor_position", "hide_cursor",
          to_saver_proc(saver, msg::WM_CREATE)},
         {"post_quit_message(0)", to_saver_proc(saver, msg::WM_DESTROY)}},
        {"a context was attached",
         false,
         true,
         true,
         76,
         {"loaded_module(IMM32.DLL)", "module_entry(IMM32.DLL,ImmAssociateContext)",
          "call_associate_context(ImmAssociateContext,90,0)", "cursor_position", "hide_cursor",
          to_saver_proc(saver, msg::WM_CREATE)},
         {"call_associate_context(ImmAssociateContext,90,76)", "post_quit_message(0)",
          to_saver_proc(saver, msg::WM_DESTROY)}},
        {"preview keeps the cursor",
         true,
         false,
         false,
         0,
         {"loaded_module(IMM32.DLL)", "cursor_position", to_saver_proc(saver, msg::WM_CREATE)},
         {"post_quit_message(0)", to_saver_proc(saver, msg::WM_DESTROY)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        preview_mode = c.preview;
        scripted::script& script = scripted::setup();
        script.cursor_positions = {{640, 360}};
        if (c.imm_loaded) {
            script.loaded_modules = {{"IMM32.DLL", 0x6000}};
        }
        if (c.entry_found) {
            script.entries = {{"IMM32.DLL", {"ImmAssociateContext"}}};
        }
        // The context the scripted ImmAssociateContext returns as the one previously attached.
        // Only the "a context was attached" case has a non-zero one.
        script.attached_input_context = c.previous;

        EXPECT_EQ(saver_window_proc(saver, msg::WM_CREATE, 0, 0), 0);
        EXPECT_EQ(scripted::calls(), c.creation);
        EXPECT_EQ(saved_cursor.x, 640);
        EXPECT_EQ(saved_cursor.y, 360);
        EXPECT_EQ(saved_input_context, c.previous);

        // reset keeps host state, so saved_input_context from creation is still there when
        // destruction runs.
        scripted::reset();
        EXPECT_EQ(saver_window_proc(saver, msg::WM_DESTROY, 0, 0), 0);
        EXPECT_EQ(scripted::calls(), c.destruction);
    }
}

// Exactly one quit message, whether WM_DESTROY came before WM_NCDESTROY or not at all.
TEST_F(input_handling_test, quit_is_posted_once_at_destruction) {
    // Each sequence must post exactly one quit: WM_NCDESTROY alone posts it, a WM_NCDESTROY after
    // WM_DESTROY posts nothing more, and a repeated WM_NCDESTROY does not post again. saver_proc
    // still sees every message.
    const std::vector<std::vector<std::uint32_t>> sequences = {
        {msg::WM_DESTROY, msg::WM_NCDESTROY},
        {msg::WM_NCDESTROY},
        {msg::WM_NCDESTROY, msg::WM_NCDESTROY},
    };
    for (const auto& sequence : sequences) {
        SCOPED_TRACE(sequence.size());
        SetUp();
        for (const std::uint32_t message : sequence) {
            saver_window_proc(saver, message, 0, 0);
        }
        EXPECT_EQ(scripted::count_of("post_quit_message"), 1u);
        EXPECT_EQ(scripted::count_of("saver_proc"), sequence.size());
    }
}

// In full screen, a key down, a system key down and the left, right and middle buttons close at
// once. Key up, characters, button up, double click, the wheel and the fourth button do not.
// Deactivation (wparam 0) and WM_POWER with 3 close the saver. WM_SETCURSOR hides the cursor and
// answers 1 with no default. WM_CLOSE returns 0 even though the default answers 5.
TEST_F(input_handling_test, default_saver_proc_in_full_screen) {
    const std::vector<message_case> cases = {
        {msg::WM_KEYDOWN,
         0x41,
         0,
         default_answer,
         {posted(saver, msg::WM_CLOSE), defaulted(saver, msg::WM_KEYDOWN, 0x41)}},
        {msg::WM_SYSKEYDOWN,
         0x12,
         0,
         default_answer,
         {posted(saver, msg::WM_CLOSE), defaulted(saver, msg::WM_SYSKEYDOWN, 0x12)}},
        {msg::WM_LBUTTONDOWN,
         1,
         0,
         default_answer,
         {posted(saver, msg::WM_CLOSE), defaulted(saver, msg::WM_LBUTTONDOWN, 1)}},
        {msg::WM_RBUTTONDOWN,
         2,
         0,
         default_answer,
         {posted(saver, msg::WM_CLOSE), defaulted(saver, msg::WM_RBUTTONDOWN, 2)}},
        {msg::WM_MBUTTONDOWN,
         16,
         0,
         default_answer,
         {posted(saver, msg::WM_CLOSE), defaulted(saver, msg::WM_MBUTTONDOWN, 16)}},
        // Key up, character, button up, double click, wheel, fourth button: no close.
        {0x0101, 0x41, 0, default_answer, {defaulted(saver, 0x0101, 0x41)}},
        {0x0102, 0x61, 0, default_answer, {defaulted(saver, 0x0102, 0x61)}},
        {0x0202, 0, 0, default_answer, {defaulted(saver, 0x0202)}},
        {0x0203, 1, 0, default_answer, {defaulted(saver, 0x0203, 1)}},
        {0x020A, 0x00780000, 0, default_answer, {defaulted(saver, 0x020A, 0x00780000)}},
        {0x020B, 0x00010020, 0, default_answer, {defaulted(saver, 0x020B, 0x00010020)}},
        {msg::WM_MOUSEMOVE,
         0,
         far_client_point,
         default_answer,
         {"cursor_position", defaulted(saver, msg::WM_MOUSEMOVE, 0, far_client_point)}},
        {msg::WM_ACTIVATEAPP,
         0,
         0,
         default_answer,
         {posted(saver, msg::WM_CLOSE), defaulted(saver, msg::WM_ACTIVATEAPP)}},
        {msg::WM_ACTIVATEAPP, 1, 0, default_answer, {defaulted(saver, msg::WM_ACTIVATEAPP, 1)}},
        {msg::WM_POWER, 3, 0, default_answer, {posted(saver, msg::WM_CLOSE), defaulted(saver, msg::WM_POWER, 3)}},
        {msg::WM_POWER, 1, 0, default_answer, {defaulted(saver, msg::WM_POWER, 1)}},
        {msg::WM_SHOWWINDOW, 1, 0, default_answer, {"hide_cursor", defaulted(saver, msg::WM_SHOWWINDOW, 1)}},
        {msg::WM_SHOWWINDOW, 0, 0, default_answer, {defaulted(saver, msg::WM_SHOWWINDOW)}},
        {msg::WM_SETCURSOR, saver, 0x02000001, 1, {"hide_cursor"}},
        {msg::WM_APP, 0, 0, default_answer, {defaulted(saver, msg::WM_APP)}},
        {msg::WM_CLOSE, 0, 0, 0, {defaulted(saver, msg::WM_CLOSE)}},
        {0x0003, 0, 0, default_answer, {defaulted(saver, 0x0003)}},
    };
    run_cases(false, cases, default_saver_proc);
}

// In preview nothing closes the saver, on either family: everything is the default handling.
TEST_F(input_handling_test, default_saver_proc_in_preview_only_defaults) {
    // Includes messages that close the saver in full screen, such as deactivation, WM_POWER with 3
    // and WM_POWERBROADCAST with 4, to show that in preview none of them does.
    const struct {
        std::uint32_t message;
        platform::wparam wparam;
    } cases[] = {
        {msg::WM_KEYDOWN, 0x41},     {msg::WM_LBUTTONDOWN, 1},
        {msg::WM_MOUSEMOVE, 0},      {msg::WM_ACTIVATEAPP, 0},
        {msg::WM_POWER, 3},          {msg::WM_POWERBROADCAST, 4},
        {msg::WM_POWERBROADCAST, 0}, {msg::WM_SETCURSOR, 0},
        {msg::WM_SHOWWINDOW, 1},     {msg::WM_APP, 0},
        {msg::WM_CLOSE, 0},
    };
    for (const bool older : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(scripted::hex(c.message) + (older ? " older" : " newer"));
            SetUp();
            preview_mode = true;
            older_family = older;
            // The saved cursor is (100, 100), so this position is 200 + 200 = 400 away. If the
            // movement rule ran in preview it would close the saver, and it would also record
            // cursor_position.
            scripted::setup().cursor_positions = {{200, 200}};
            default_saver_proc(saver, c.message, c.wparam, 0);
            EXPECT_EQ(scripted::calls(), calls{defaulted(saver, c.message, c.wparam)});
        }
    }
}

// Closing needs a distance of more than 4 counted as |dx| + |dy|: (102, 102) is 4 away and does
// not close, while (103, 102) is 5 away and does. The saved point moves only on a close. So 103
// and then 106 closes on the second move, at 6 from 100, while 105 and then 107 closes only once,
// because 107 is 2 from the new point 105. The last case expects a close across the full 32-bit
// range, where dx is 2^32 - 1.
TEST_F(input_handling_test, movement_rule_closes_beyond_four_pixels_city_block) {
    const struct {
        const char* name;
        platform::point start;
        std::vector<platform::point> moves;
        std::vector<bool> closes;
        platform::point saved_after;
    } cases[] = {
        {"2 right 2 down", {100, 100}, {{102, 102}}, {false}, {100, 100}},
        {"3 right 2 down", {100, 100}, {{103, 102}}, {true}, {103, 102}},
        {"3 left 2 up", {100, 100}, {{97, 98}}, {true}, {97, 98}},
        {"2 left 2 up", {100, 100}, {{98, 98}}, {false}, {100, 100}},
        {"3 then 3 more", {100, 100}, {{103, 100}, {106, 100}}, {false, true}, {106, 100}},
        {"no real movement", {100, 100}, {{100, 100}}, {false}, {100, 100}},
        {"measured from the new point", {100, 100}, {{105, 100}, {107, 100}}, {true, false}, {105, 100}},
        {"across the whole coordinate range", {-2147483647 - 1, 0}, {{2147483647, 0}}, {true}, {2147483647, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        saved_cursor = c.start;
        for (std::size_t i = 0; i < c.moves.size(); ++i) {
            scripted::reset();
            // Each move has its own script with a single cursor position. reset clears the calls,
            // so post_message counts only this move.
            scripted::setup().cursor_positions = {c.moves[i]};
            default_saver_proc(saver, msg::WM_MOUSEMOVE, 0, far_client_point);
            EXPECT_EQ(scripted::count_of("post_message"), c.closes[i] ? 1u : 0u) << "move " << i;
        }
        EXPECT_EQ(saved_cursor.x, c.saved_after.x);
        EXPECT_EQ(saved_cursor.y, c.saved_after.y);
    }
}

// With flags 0, every listed event closes except 0xA and 0x8013. For 0x6, 0x7, 0x8 and 0x12, flags
// with bit 0 set prevent the close: 0x7 with 2 closes, but 0x7 with 3 does not. 0x1 closes even
// with flags 1. Every event still gets the default handling afterwards, and its answer is
// returned.
TEST_F(input_handling_test, power_broadcast_table) {
    const struct {
        platform::wparam event;
        platform::lparam flags;
        bool closes;
    } cases[] = {
        {0x1, 0, true},   {0x2, 0, true},  {0x3, 0, true},  {0x4, 0, true},  {0x5, 0, true},     {0x6, 0, true},
        {0x7, 0, true},   {0x8, 0, true},  {0x12, 0, true}, {0x6, 1, false}, {0x7, 1, false},    {0x8, 1, false},
        {0x12, 1, false}, {0x7, 3, false}, {0x7, 2, true},  {0xA, 0, false}, {0x8013, 0, false}, {0x9, 0, true},
        {0xB, 0, true},   {0x13, 0, true}, {0xA, 1, false}, {0x1, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("event " + scripted::hex(c.event) + " flags " + std::to_string(c.flags));
        SetUp();
        EXPECT_EQ(default_saver_proc(saver, msg::WM_POWERBROADCAST, c.event, c.flags), default_answer);
        calls expected;
        if (c.closes) {
            expected.push_back(posted(saver, msg::WM_CLOSE));
        }
        expected.push_back(defaulted(saver, msg::WM_POWERBROADCAST, c.event, c.flags));
        EXPECT_EQ(scripted::calls(), expected);
    }
}

// This request gets 1 straight away. No close is posted, and it gets no default handling either.
TEST_F(input_handling_test, query_suspend_is_granted_without_closing) {
    EXPECT_EQ(default_saver_proc(saver, msg::WM_POWERBROADCAST, msg::PBT_APMQUERYSUSPEND, 0), 1);
    EXPECT_EQ(scripted::calls(), calls{});
}

// Even on the older family, a confirmed close leaves WM_CLOSE, keys, WM_APP and WM_SETCURSOR only
// to the default handling: nothing is posted and the cursor is not hidden.
TEST_F(input_handling_test, after_a_confirmed_close_everything_defaults) {
    older_family = true;
    close_confirmed = 1;
    for (const std::uint32_t message : {msg::WM_CLOSE, msg::WM_KEYDOWN, msg::WM_APP, msg::WM_SETCURSOR}) {
        SCOPED_TRACE(scripted::hex(message));
        scripted::reset();
        default_saver_proc(saver, message, 0, 0);
        EXPECT_EQ(scripted::calls(), calls{defaulted(saver, message)});
    }
}

}  // namespace
