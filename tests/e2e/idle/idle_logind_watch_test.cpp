// vellomar --idle on Xvfb with logind of the test's own (tests/support/logind_mock.h): what logind
// says holds the saver off, one table of cases. In each the saver shows after the idle time; logind
// holds it off (sleep, another session on the seat, systemd-inhibit --what=idle), which ends a
// shown saver where the user would not see it; a key and a whole idle time pass with nothing shown,
// the session's idle hint following the user; once logind lets go, the saver shows after a full
// idle time counted from then, although the user has been idle longer. And logind stopped with a
// call in flight holds nothing up.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "idle_worlds.h"
#include "support/logind_mock.h"
#include "support/wait_until.h"

namespace e2e {
namespace {

using support::wait_until;

constexpr auto idle_time = std::chrono::seconds(1);  // idle_seconds
const std::string source_line = "vellomar: idle source X11 IDLETIME, idle time 1 s\n";
const std::string shown_line = "vellomar: saver shown (idle)\n";

// The lines of vellomar's own in a log, without the saver's.
std::string own_lines(const std::string& log) {
    std::istringstream all(log);
    std::string lines;
    for (std::string line; std::getline(all, line);)
        if (line.starts_with("vellomar:")) lines += line + "\n";
    return lines;
}

// logind, and the idle inhibitor a case holds there.
struct logind_world {
    logind_mock logind{{}};
    process inhibitor;
};

// What logind does to hold the saver off and to let it go, and the watch's lines for each, with
// the saver shown when it holds; and the line of the user's key after the hold.
struct hold_case {
    const char* name;
    std::function<std::string(logind_world&)> hold;
    std::function<std::string(logind_world&)> let_go;
    const char* key_line;
};

void PrintTo(const hold_case& c, std::ostream* out) { *out << c.name; }

std::string inhibitor_line(const logind_world& w, const char* state) {
    return std::string("vellomar: inhibit ") + state + ": logind pid " + std::to_string(program_pid(w.inhibitor)) +
           " by player (a film)\n";
}

const hold_case hold_cases[] = {
    {"sleep",
     [](logind_world& w) {
         EXPECT_TRUE(w.logind.prepare_for_sleep(true));
         return std::string("vellomar: saver ended (sleep)\n");
     },
     [](logind_world& w) {
         EXPECT_TRUE(w.logind.prepare_for_sleep(false));
         return std::string();
     },
     ""},
    {"another_session_on_the_seat",
     [](logind_world& w) {
         EXPECT_TRUE(w.logind.set_active(false));
         return std::string("vellomar: saver ended (session switched away)\n");
     },
     [](logind_world& w) {
         EXPECT_TRUE(w.logind.set_active(true));
         return std::string();
     },
     ""},
    // An inhibit that starts leaves a saver that shows already to the user's key.
    {"systemd_inhibit_idle",
     [](logind_world& w) {
         w.inhibitor = spawn({"systemd-inhibit", "--what=idle", "--who=player", "--why=a film", "sleep", "600"},
                             {w.logind.system_variable()}, 600s);
         EXPECT_TRUE(wait_until([&] { return program_pid(w.inhibitor) > 0; }));
         return inhibitor_line(w, "on");
     },
     [](logind_world& w) {
         std::string off = inhibitor_line(w, "off");
         stop(w.inhibitor);
         return off;
     },
     "vellomar: saver ended (input)\n"},
};

class idle_logind_watch : public testing::TestWithParam<hold_case> {};

TEST_P(idle_logind_watch, holds_the_saver_off_and_after_it_lets_go_a_full_idle_time_passes) {
    const hold_case& c = GetParam();
    logind_world w;
    ASSERT_TRUE(w.logind.running());
    xvfb_world x;
    x.start_watch("watch.log", idle_seconds, {w.logind.system_variable(), "XDG_SESSION_ID=2"});
    const pid_t watch = x.watch_pid("watch.log");
    ASSERT_GT(watch, 0);
    const auto lines_are = [&](const std::string& expected, std::chrono::seconds limit = 60s) {
        return wait_until([&] { return own_lines(x.watch_log("watch.log")).size() >= expected.size(); }, limit) &&
               own_lines(x.watch_log("watch.log")) == expected;
    };
    std::string expected = source_line + shown_line;
    ASSERT_TRUE(lines_are(expected)) << x.watch_log("watch.log");
    x.expect_saver_everywhere();
    EXPECT_TRUE(wait_until([&] { return w.logind.idle_hints() == std::vector<bool>{true}; }));

    expected += c.hold(w);
    EXPECT_TRUE(lines_are(expected)) << x.watch_log("watch.log");
    // The user is back, then idle a whole idle time. A saver that has only just drawn may miss a
    // key, as the watch's own cases find, so a saver that an inhibit left gets keys until it ends.
    expected += c.key_line;
    // Counted once: a key the watch heard but logged after the 5 s below has already moved the hint
    // when the next key is pressed.
    const std::size_t hints_before_key = w.logind.idle_hints().size();
    for (int tries = 0; tries < 6; ++tries) {
        x.press_key();
        if (lines_are(expected, 5s)) break;
    }
    EXPECT_EQ(own_lines(x.watch_log("watch.log")), expected);
    EXPECT_TRUE(wait_until([&] { return w.logind.idle_hints().size() >= hints_before_key + 2; }));
    const std::vector<bool> hints = w.logind.idle_hints();
    for (std::size_t i = 0; i < hints.size(); ++i) EXPECT_EQ(hints[i], i % 2 == 0) << "idle hint " << i;
    EXPECT_EQ(own_lines(x.watch_log("watch.log")), expected);
    EXPECT_TRUE(children_of(watch).empty()) << "a saver shows while logind holds it off";

    const auto let_go = std::chrono::steady_clock::now();
    expected += c.let_go(w) + shown_line;
    EXPECT_TRUE(lines_are(expected)) << x.watch_log("watch.log");
    EXPECT_GE(std::chrono::steady_clock::now() - let_go, idle_time);
}

// logind stopped (SIGSTOP) with a call of the watch's in flight: SIGTERM ends the watch with 0 and
// leaves no saver. Stopped before the watch starts, its first calls are in flight once the watch
// has printed its source's line; stopped while the saver shows, the user's key has the watch
// clear the idle hint. A watch that waited for logind's answer would wait sd-bus's 25 s a call;
// the deadline is generous for one that does not wait, and shorter than one such call.
struct stopped_case {
    const char* name;
    bool saver_first;
};

void PrintTo(const stopped_case& c, std::ostream* out) { *out << c.name; }

class idle_logind_stopped : public testing::TestWithParam<stopped_case> {};

TEST_P(idle_logind_stopped, sigterm_ends_the_watch_with_0_and_no_saver_is_left) {
    const stopped_case& c = GetParam();
    logind_world w;
    ASSERT_TRUE(w.logind.running());
    if (!c.saver_first) w.logind.pause();
    xvfb_world x;
    x.start_watch("watch.log", idle_seconds, {w.logind.system_variable(), "XDG_SESSION_ID=2"});
    const pid_t watch = x.watch_pid("watch.log");
    ASSERT_GT(watch, 0);
    const auto lines_are = [&](const std::string& expected) {
        return wait_until([&] { return own_lines(x.watch_log("watch.log")) == expected; });
    };
    if (c.saver_first) {
        ASSERT_TRUE(lines_are(source_line + shown_line)) << x.watch_log("watch.log");
        x.expect_saver_everywhere();
        ASSERT_TRUE(wait_until([&] { return w.logind.idle_hints() == std::vector<bool>{true}; }));
        w.logind.pause();
        for (int tries = 0; tries < 6 && !children_of(watch).empty(); ++tries) {
            x.press_key();
            wait_until([&] { return children_of(watch).empty(); }, 5s);
        }
        // The saver may show again after the next idle time.
        const std::string ended = source_line + shown_line + "vellomar: saver ended (input)\n";
        ASSERT_TRUE(wait_until([&] { return own_lines(x.watch_log("watch.log")).starts_with(ended); }));
    } else {
        ASSERT_TRUE(lines_are(source_line)) << x.watch_log("watch.log");
    }
    const std::vector<pid_t> saver = children_of(watch);
    ASSERT_EQ(kill(watch, SIGTERM), 0);
    EXPECT_EQ(x.watch_status("watch.log", std::chrono::seconds(20)), 0) << x.watch_log("watch.log");
    for (const pid_t pid : saver) EXPECT_NE(kill(pid, 0), 0) << "the saver " << pid << " outlived the watch";
}

INSTANTIATE_TEST_SUITE_P(idle_logind, idle_logind_stopped,
                         testing::Values(stopped_case{"before_the_watch_starts", false},
                                         stopped_case{"while_the_saver_shows", true}),
                         [](const auto& row) { return std::string(row.param.name); });

INSTANTIATE_TEST_SUITE_P(idle_logind, idle_logind_watch, testing::ValuesIn(hold_cases),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace e2e
