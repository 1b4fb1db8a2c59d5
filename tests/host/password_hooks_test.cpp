/*
 * Tests the host's password hooks against a scripted platform that records each call as a text
 * line; each test sets the script, calls a host function and compares the recorded lines and the
 * host's globals. Loading reads a registry word, then loads PASSWORD.CPL and looks up its verify
 * entry; unloading frees the module and clears the running flag. Closing the full-screen window
 * puts a question through a WM_APP message sent to the window, guarded by a busy flag and a 200 ms
 * gap from the last answer. Table tests call SetUp again per case so one case's state cannot reach
 * the next.
 */
#include <string>
#include <vector>

#include "host_fixture.h"

namespace {

constexpr platform::window_handle saver = 90;
constexpr platform::module_handle password_cpl = 0x7000;

using calls = std::vector<std::string>;

const std::string registry_read_line = "read_user_registry_word(Control Panel\\Desktop,ScreenSaveUsePassword,0)";
// A sent WM_APP is how confirm_close puts the question; the window's procedures answer it with the
// verify result.
const std::string question = message_line("send_message", saver, msg::WM_APP);
// 0x113 is WM_TIMER given as both filter bounds, so each peek removes only a pending tick for
// window 90.
const std::string timer_peek = "peek_remove_message(90,0x113,0x113)";

class password_hooks_test : public host_test {
protected:
    // The older family is set both in the host's global and in the script, as
    // newer_family_touches_nothing clears both; MPR.DLL is loadable for change_password.
    void SetUp() override {
        host_test::SetUp();
        older_family = true;
        scripted::setup().older_family = true;
        scripted::setup().loadable_modules = {{"PASSWORD.CPL", password_cpl}, {"MPR.DLL", 0x7100}};
    }

    // The full-screen window with the host's procedures and a password in use.
    void script_password_question() {
        // Sets the host state that a successful load would leave, without scripting the registry,
        // so no load calls are recorded.
        scripted::add_window(saver, saver_window_proc);
        password_library = password_cpl;
        verify_password_entry = const_cast<char*>("VerifyScreenSavePwd");
    }
};

TEST_F(password_hooks_test, loading_follows_the_registry_and_the_module) {
    // read, value and bytes script the registry reply, bytes being how many bytes of value the
    // read returns; only those bytes decide: 0x12345600 read as one byte is 0, so no password,
    // while 0x0100 read as two bytes is 256, so a password.
    const struct {
        const char* name;
        platform::registry_read read;
        std::uint32_t value;
        unsigned bytes;
        bool module_loads;
        bool entry_found;
        calls expected;
        bool password_in_use;
    } cases[] = {
        {"no key", platform::registry_read::no_key, 1, 4, true, true, {registry_read_line}, false},
        {"read failed", platform::registry_read::failed, 1, 4, true, true, {registry_read_line}, false},
        {"value 0", platform::registry_read::ok, 0, 4, true, true, {registry_read_line}, false},
        {"short value 0 under stale bytes",
         platform::registry_read::ok,
         0x12345600,
         1,
         true,
         true,
         {registry_read_line},
         false},
        {"module missing",
         platform::registry_read::ok,
         1,
         4,
         false,
         true,
         {registry_read_line, "load_module(PASSWORD.CPL)"},
         false},
        {"entry missing",
         platform::registry_read::ok,
         1,
         4,
         true,
         false,
         {registry_read_line, "load_module(PASSWORD.CPL)", "module_entry(PASSWORD.CPL,VerifyScreenSavePwd)",
          "free_module(PASSWORD.CPL)"},
         false},
        {"password in use",
         platform::registry_read::ok,
         1,
         4,
         true,
         true,
         {registry_read_line, "load_module(PASSWORD.CPL)", "module_entry(PASSWORD.CPL,VerifyScreenSavePwd)",
          "set_screen_saver_running(1)"},
         true},
        {"short nonzero value",
         platform::registry_read::ok,
         0x0100,
         2,
         true,
         true,
         {registry_read_line, "load_module(PASSWORD.CPL)", "module_entry(PASSWORD.CPL,VerifyScreenSavePwd)",
          "set_screen_saver_running(1)"},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets the script and the fixture's globals so each case starts from the same state.
        SetUp();
        scripted::script& script = scripted::setup();
        script.registry = c.read;
        script.registry_value = c.value;
        script.registry_bytes = c.bytes;
        // Without the module, load_module fails and loading stops before any entry lookup.
        if (!c.module_loads) {
            script.loadable_modules.erase("PASSWORD.CPL");
        }
        // When no entry is scripted the lookup fails and the host frees the module it just loaded.
        if (c.entry_found) {
            script.entries = {{"PASSWORD.CPL", {"VerifyScreenSavePwd"}}};
        }

        load_password_hooks();
        EXPECT_EQ(scripted::calls(), c.expected);
        // Only a loaded module with its entry counts as a password in use; every partial outcome
        // leaves the library at 0 and the entry null.
        EXPECT_EQ(password_library, c.password_in_use ? password_cpl : 0u);
        EXPECT_EQ(verify_password_entry != nullptr, c.password_in_use);
    }
}

// With hooks already in place, loading first unloads them, freeing the module and clearing the
// running flag, before it reads the registry; value 0 then leaves nothing loaded.
TEST_F(password_hooks_test, loading_again_unloads_first) {
    script_password_question();
    scripted::setup().registry = platform::registry_read::ok;
    scripted::setup().registry_value = 0;

    load_password_hooks();
    EXPECT_EQ(scripted::calls(),
              (calls{"free_module(PASSWORD.CPL)", "set_screen_saver_running(0)", registry_read_line}));
    EXPECT_EQ(password_library, 0u);
    EXPECT_EQ(verify_password_entry, nullptr);
}

// The module is freed only when a library is held and the running flag is cleared only when the
// entry was set; both globals end cleared in every case.
TEST_F(password_hooks_test, unloading) {
    const struct {
        const char* name;
        platform::module_handle library;
        bool entry;
        calls expected;
    } cases[] = {
        {"nothing loaded", 0, false, {}},
        {"module without entry", password_cpl, false, {"free_module(PASSWORD.CPL)"}},
        {"password in use", password_cpl, true, {"free_module(PASSWORD.CPL)", "set_screen_saver_running(0)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        password_library = c.library;
        verify_password_entry = c.entry ? const_cast<char*>("VerifyScreenSavePwd") : nullptr;

        unload_password_hooks();
        EXPECT_EQ(scripted::calls(), c.expected);
        EXPECT_EQ(password_library, 0u);
        EXPECT_EQ(verify_password_entry, nullptr);
    }
}

// With older_family false, loading, set_saver_running and unloading a held library make no
// platform call at all.
TEST_F(password_hooks_test, newer_family_touches_nothing) {
    older_family = false;
    scripted::setup().older_family = false;
    scripted::setup().registry = platform::registry_read::ok;
    scripted::setup().registry_value = 1;
    scripted::setup().entries = {{"PASSWORD.CPL", {"VerifyScreenSavePwd"}}};

    load_password_hooks();
    set_saver_running(true);
    set_saver_running(false);
    password_library = password_cpl;
    unload_password_hooks();
    EXPECT_EQ(scripted::calls(), calls{});
}

TEST_F(password_hooks_test, set_saver_running_on_the_older_family) {
    set_saver_running(true);
    set_saver_running(false);
    EXPECT_EQ(scripted::calls(), (calls{"set_screen_saver_running(1)", "set_screen_saver_running(0)"}));
}

// With no entry loaded the close is confirmed at once, with no question and no tick read.
TEST_F(password_hooks_test, no_password_confirms_at_once) {
    EXPECT_EQ(confirm_close(saver), 1);
    EXPECT_EQ(close_confirmed, 1);
    EXPECT_EQ(scripted::calls(), calls{});
}

TEST_F(password_hooks_test, a_close_while_the_question_is_open_is_refused) {
    script_password_question();
    // checking_password marks a question already open, so a second request gets 0 without reading
    // the clock.
    checking_password = true;
    EXPECT_EQ(confirm_close(saver), 0);
    EXPECT_EQ(scripted::calls(), calls{});
}

// Traces one question: the first tick is checked against last_check_tick, up to two pending ticks
// are removed, WM_APP reaches saver_proc through saver_window_proc and default_saver_proc calls
// the verify entry with the window. A refusal hides the cursor again. The second tick, 9000,
// becomes last_check_tick, so the 200 ms gap counts from the end of the question, not its start.
TEST_F(password_hooks_test, the_question_runs_through_the_window_procedures) {
    const struct {
        std::int32_t answer;
        calls expected;
    } cases[] = {
        {1,
         {"tick_count", timer_peek, timer_peek, question, to_saver_proc(saver, msg::WM_APP),
          "call_verify_password(VerifyScreenSavePwd,90)", "tick_count"}},
        {0,
         {"tick_count", timer_peek, timer_peek, question, to_saver_proc(saver, msg::WM_APP),
          "call_verify_password(VerifyScreenSavePwd,90)", "hide_cursor", "tick_count"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        SetUp();
        script_password_question();
        scripted::setup().ticks = {5000, 9000};
        const std::int32_t answer = c.answer;
        scripted::setup().verify = [answer](platform::window_handle) { return answer; };

        EXPECT_EQ(confirm_close(saver), c.answer);
        EXPECT_EQ(scripted::calls(), c.expected);
        EXPECT_EQ(close_confirmed, c.answer);
        EXPECT_FALSE(checking_password);
        EXPECT_EQ(last_check_tick, 9000u);
    }
}

// default_saver_proc returns the verify result unchanged, 7 included; after a fresh SetUp with no
// entry loaded, WM_APP answers 1 without a call.
TEST_F(password_hooks_test, the_answer_to_wm_app_is_the_verify_result) {
    for (const std::int32_t answer : {0, 1, 7}) {
        SetUp();
        script_password_question();
        scripted::setup().verify = [answer](platform::window_handle) { return answer; };
        EXPECT_EQ(default_saver_proc(saver, msg::WM_APP, 0, 0), answer);
    }
    SetUp();
    EXPECT_EQ(default_saver_proc(saver, msg::WM_APP, 0, 0), 1);
    EXPECT_EQ(scripted::calls(), calls{});
}

// A close within 200 ms of the end of the last question is refused without asking.
TEST_F(password_hooks_test, the_200_ms_guard_with_tick_wrap) {
    // Gaps are unsigned 32-bit differences, so a wrap still measures right: from 0xFFFFFF9C to 99
    // is 100 + 99 = 199 ms, refused, and to 100 is 200 ms, asked; from 0xFFFFFFFE to 0xC5 is 2 +
    // 197 = 199, refused. A last tick of 0xFFFFFFFF is asked even at a gap of 6 or 0.
    const struct {
        std::uint32_t last;
        std::uint32_t now;
        bool asks;
    } cases[] = {
        {1000, 1199, false},     {1000, 1200, true},        {1000, 1000, false},   {0xFFFFFF9C, 99, false},
        {0xFFFFFF9C, 100, true}, {0xFFFFFFFE, 0xC5, false}, {0xFFFFFFFF, 5, true}, {0xFFFFFFFF, 0xFFFFFFFF, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.last) + " -> " + std::to_string(c.now));
        SetUp();
        script_password_question();
        last_check_tick = c.last;
        // The second tick is read after the question, and only an asked case stores it; a refused
        // one keeps the old value.
        scripted::setup().ticks = {c.now, c.now + 3000};
        scripted::setup().verify = [](platform::window_handle) { return 0; };

        EXPECT_EQ(confirm_close(saver), 0);
        EXPECT_EQ(scripted::count_of("call_verify_password"), c.asks ? 1u : 0u);
        EXPECT_EQ(last_check_tick, c.asks ? c.now + 3000 : c.last);
    }
}

TEST_F(password_hooks_test, at_most_two_pending_ticks_are_taken_out) {
    script_password_question();
    // Ticks are taken out past the paint message, yet only two of the three; the last tick stays
    // queued behind the paint.
    scripted::setup().queue = {{saver, msg::WM_TIMER, 1, 0},
                               {saver, msg::WM_PAINT, 0, 0},
                               {saver, msg::WM_TIMER, 1, 0},
                               {saver, msg::WM_TIMER, 1, 0}};
    scripted::setup().verify = [](platform::window_handle) { return 0; };

    confirm_close(saver);
    const auto& left = scripted::setup().queue;
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].number, msg::WM_PAINT);
    EXPECT_EQ(left[1].number, msg::WM_TIMER);
}

// The platform's question dispatches messages on the same thread while it waits: frames go on,
// input makes no close request and a close that arrives is refused without a second question.
TEST_F(password_hooks_test, messages_during_the_question) {
    script_password_question();
    scripted::setup().cursor_positions = {{400, 300}};
    // The scripted verify re-enters saver_window_proc while the question is open. Each message
    // still reaches saver_proc, the key posts no WM_CLOSE and the nested WM_CLOSE answers 0
    // without a second verify call.
    scripted::setup().verify = [](platform::window_handle window) {
        saver_window_proc(window, msg::WM_KEYDOWN, 0x41, 0);
        saver_window_proc(window, msg::WM_TIMER, 1, 0);
        saver_window_proc(window, msg::WM_SYSCOMMAND, msg::SC_MONITORPOWER, 2);
        EXPECT_EQ(saver_window_proc(window, msg::WM_CLOSE, 0, 0), 0);
        return 1;
    };

    EXPECT_EQ(confirm_close(saver), 1);
    EXPECT_EQ(scripted::count_of("call_verify_password"), 1u);
    EXPECT_EQ(scripted::count_of("post_message"), 0u);
    EXPECT_EQ(scripted::calls_of({"saver_proc"}),
              (calls{to_saver_proc(saver, msg::WM_APP), to_saver_proc(saver, msg::WM_KEYDOWN, 0x41),
                     to_saver_proc(saver, msg::WM_TIMER, 1),
                     to_saver_proc(saver, msg::WM_SYSCOMMAND, msg::SC_MONITORPOWER, 2),
                     to_saver_proc(saver, msg::WM_CLOSE)}));
}

// Refused, refused again too soon without asking, then allowed: the window goes and later ticks
// draw nothing.
TEST_F(password_hooks_test, close_sequence_on_the_older_family) {
    script_password_question();
    scripted::script& script = scripted::setup();
    // First close checks 1000, gets answer 0 and stores 1500; the second checks 1699, 199 ms
    // later, so it is refused without asking; the third checks 1700, 200 ms later, gets 1 and
    // stores 4000.
    script.ticks = {1000, 1500, 1699, 1700, 4000};
    script.cursor_positions = {{10, 10}, {50, 60}};
    std::vector<std::int32_t> answers = {0, 1};
    script.verify = [&answers](platform::window_handle) {
        const std::int32_t answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    };

    EXPECT_EQ(saver_window_proc(saver, msg::WM_CLOSE, 0, 0), 0);
    EXPECT_EQ(close_confirmed, 0);
    // Each WM_CLOSE, asked or refused by the guard, takes the next scripted cursor position into
    // saved_cursor.
    EXPECT_EQ(saved_cursor.x, 10);
    EXPECT_EQ(saved_cursor.y, 10);
    EXPECT_TRUE(scripted::setup().live_windows.contains(saver));

    EXPECT_EQ(saver_window_proc(saver, msg::WM_CLOSE, 0, 0), 0);
    EXPECT_EQ(scripted::count_of("call_verify_password"), 1u);
    EXPECT_EQ(saved_cursor.x, 50);
    EXPECT_EQ(saved_cursor.y, 60);

    EXPECT_EQ(saver_window_proc(saver, msg::WM_CLOSE, 0, 0), 0);
    EXPECT_EQ(scripted::count_of("call_verify_password"), 2u);
    EXPECT_EQ(close_confirmed, 1);
    EXPECT_FALSE(scripted::setup().live_windows.contains(saver));
    EXPECT_EQ(scripted::count_of("post_quit_message"), 1u);

    // Once the window is gone a tick returns 0 and not even saver_proc is called.
    scripted::reset();
    EXPECT_EQ(saver_window_proc(saver, msg::WM_TIMER, 1, 0), 0);
    EXPECT_EQ(scripted::calls(), calls{});
}

// Each call loads MPR.DLL, calls PwdChangePasswordA with SCRSAVE and the given parent window, and
// frees the module again whenever it loaded, even without the entry.
TEST_F(password_hooks_test, change_password) {
    const struct {
        const char* name;
        bool module_loads;
        bool entry_found;
        calls expected;
    } cases[] = {
        {"module missing", false, false, {"load_module(MPR.DLL)"}},
        {"entry missing",
         true,
         false,
         {"load_module(MPR.DLL)", "module_entry(MPR.DLL,PwdChangePasswordA)", "free_module(MPR.DLL)"}},
        {"entry found",
         true,
         true,
         {"load_module(MPR.DLL)", "module_entry(MPR.DLL,PwdChangePasswordA)",
          "call_change_password(PwdChangePasswordA,SCRSAVE,1234)", "free_module(MPR.DLL)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (!c.module_loads) {
            scripted::setup().loadable_modules.erase("MPR.DLL");
        }
        if (c.entry_found) {
            scripted::setup().entries = {{"MPR.DLL", {"PwdChangePasswordA"}}};
        }
        change_password(1234);
        EXPECT_EQ(scripted::calls(), c.expected);
    }
}

}  // namespace
