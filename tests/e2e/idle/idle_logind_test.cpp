// The idle watch's logind sources against logind of the test's own (python3-dbusmock's template
// with what the watch needs of the real logind, tests/support/logind_mock.py) on a private bus that
// stands in for the system bus. The sources run in idle_dbus_probe --logind, which prints a line
// for each thing they tell; logind's part is played through the mock's own interface, and its idle
// block comes from the real systemd-inhibit.
#include <signal.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/logind_mock.h"
#include "support/processes.h"
#include "support/wait_until.h"

namespace {

using namespace std::chrono_literals;
using lines = std::vector<std::string>;

constexpr const char* no_logind_line =
    "vellomar: no logind on the system bus: sleep, the session's turn and logind's idle inhibits are not followed";

lines lines_in(const std::string& text) {
    std::istringstream in(text);
    lines out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The probe with logind's sources, on the system bus given, with its lines in a file of its own.
struct logind_probe {
    // XDG_SESSION_ID empty: none.
    logind_probe(const std::string& system_variable, const std::string& session_id)
        : out(e2e::temporary_file("logind-probe")),
          process(e2e::spawn({IDLE_DBUS_PROBE, "--logind"}, {system_variable, "XDG_SESSION_ID=" + session_id}, 300s,
                             out, out)) {}
    logind_probe(const logind_probe&) = delete;
    logind_probe& operator=(const logind_probe&) = delete;
    ~logind_probe() {
        e2e::stop(process);
        std::filesystem::remove(out);
    }

    lines now() const { return lines_in(e2e::file_bytes(out)); }
    // The lines once there are as many as expected, or those there are after a minute.
    lines wait_for(std::size_t n) const {
        support::wait_until([&] { return now().size() >= n; });
        return now();
    }
    // The user idle (true) or back, as the watcher tells its observers.
    void tell_idle(bool idle) const {
        pid_t pid = -1;
        support::wait_until([&] { return (pid = e2e::program_pid(process)) > 0; });
        kill(pid, idle ? SIGUSR1 : SIGUSR2);
    }

    std::string out;
    e2e::process process;
};

// Once the mock has answered the sources' first questions: their matches are the bus daemon's,
// sent before them on the same connection.
bool sources_ready(const e2e::logind_mock& logind, bool with_session) {
    return support::wait_until(
        [&] { return logind.logged("Manager.BlockInhibited") && (!with_session || logind.logged("Session.Active")); });
}

// How the watch's session is to be found, and whether it has the seat at the start.
struct session_case {
    const char* name;
    const char* session_id;  // XDG_SESSION_ID, empty for none
    bool active_at_start;
};

void PrintTo(const session_case& c, std::ostream* out) { *out << c.name; }

class idle_logind_session : public testing::TestWithParam<session_case> {};

// The session is the one logind names at the escaped path .../session/_32, so a path pasted from
// the id "2" finds neither Active nor SetIdleHint.
TEST_P(idle_logind_session, is_found_through_logind_and_its_turn_and_idle_hint_followed) {
    const session_case& c = GetParam();
    e2e::logind_mock logind({"2", c.active_at_start, true});
    ASSERT_TRUE(logind.running());
    logind_probe probe(logind.system_variable(), c.session_id);
    ASSERT_TRUE(sources_ready(logind, true)) << e2e::file_bytes(probe.out);
    const lines expected{"ready", "session active 0", "session active 1"};
    // Inactive from the start: told so before any change.
    if (!c.active_at_start) {
        EXPECT_EQ(probe.wait_for(2), (lines{"ready", "session active 0"}));
    }
    ASSERT_TRUE(logind.set_active(false));
    ASSERT_TRUE(logind.set_active(true));
    EXPECT_EQ(probe.wait_for(expected.size()), expected);
    probe.tell_idle(true);
    EXPECT_TRUE(support::wait_until([&] { return logind.idle_hints().size() == 1; }));
    probe.tell_idle(false);
    EXPECT_TRUE(support::wait_until([&] { return logind.idle_hints().size() == 2; }));
    EXPECT_EQ(logind.idle_hints(), (std::vector<bool>{true, false}));
    EXPECT_EQ(probe.now(), expected);
}

INSTANTIATE_TEST_SUITE_P(idle_logind, idle_logind_session,
                         testing::Values(session_case{"by_its_id", "2", true},
                                         session_case{"by_pid_without_an_id", "", true},
                                         session_case{"by_pid_when_logind_knows_no_such_id", "9", true},
                                         session_case{"inactive_at_the_start", "2", false}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(idle_logind, sleep_and_resume_are_told_even_where_logind_knows_no_session_of_the_watch) {
    for (const bool has_session : {true, false}) {
        SCOPED_TRACE(has_session ? "session" : "no session");
        e2e::logind_mock logind({"2", true, has_session});
        ASSERT_TRUE(logind.running());
        logind_probe probe(logind.system_variable(), "");
        ASSERT_TRUE(sources_ready(logind, has_session));
        lines expected{"ready"};
        // The session's lookup ends after the sources' first questions.
        if (!has_session) {
            expected.push_back("vellomar: logind knows no session of this watch (XDG_SESSION_ID is not set; by "
                               "pid: PID " +
                               std::to_string(e2e::program_pid(probe.process)) +
                               " does not belong to any known session): the session's turn and idle hint are not "
                               "followed");
            EXPECT_EQ(probe.wait_for(expected.size()), expected);
        }
        ASSERT_TRUE(logind.prepare_for_sleep(true));
        ASSERT_TRUE(logind.prepare_for_sleep(false));
        expected.insert(expected.end(), {"sleeping 1", "sleeping 0"});
        EXPECT_EQ(probe.wait_for(expected.size()), expected);
    }
}

// No logind: a system bus without it, or none at all; one line, and the sources run on.
TEST(idle_logind, absent_is_one_line_and_the_probe_runs_on) {
    e2e::private_bus bus_without_logind;
    ASSERT_FALSE(bus_without_logind.address().empty());
    for (const std::string& address : {bus_without_logind.address(), std::string("unix:path=/nonexistent/bus")}) {
        SCOPED_TRACE(address);
        logind_probe probe("DBUS_SYSTEM_BUS_ADDRESS=" + address, "2");
        EXPECT_EQ(probe.wait_for(2), (lines{no_logind_line, "ready"}));
        EXPECT_FALSE(e2e::wait_for_exit(probe.process, 0ms));
    }
}

// An inhibitor of logind's, made by the real systemd-inhibit: what it blocks, and whether it is
// there before the sources start.
struct inhibit_case {
    const char* name;
    const char* what;
    bool before_start;
    bool holds;
};

void PrintTo(const inhibit_case& c, std::ostream* out) { *out << c.name; }

class idle_logind_inhibit : public testing::TestWithParam<inhibit_case> {};

struct inhibitor {
    inhibitor(const e2e::logind_mock& logind, const char* what, const char* who, const char* why)
        : process(e2e::spawn({"systemd-inhibit", std::string("--what=") + what, std::string("--who=") + who,
                              std::string("--why=") + why, "--mode=block", "sleep", "600"},
                             {logind.system_variable()}, 600s)) {
        support::wait_until([&] { return (pid = e2e::program_pid(process)) > 0; });
    }
    ~inhibitor() { e2e::stop(process); }
    inhibitor(const inhibitor&) = delete;
    inhibitor& operator=(const inhibitor&) = delete;
    // The probe's line for it.
    std::string line(const char* who, const char* why, bool held) const {
        const std::string name = "inhibited logind#pid " + std::to_string(pid);
        return held ? name + " 1 (" + who + ": " + why + ")" : name + " 0";
    }

    e2e::process process;
    pid_t pid = -1;
};

// A second inhibitor of idle, whose lines mark that the case's own inhibitor said nothing before.
TEST_P(idle_logind_inhibit, holds_the_saver_off_while_it_blocks_idle) {
    const inhibit_case& c = GetParam();
    e2e::logind_mock logind({});
    ASSERT_TRUE(logind.running());
    std::optional<inhibitor> player;
    const auto start_player = [&] {
        player.emplace(logind, c.what, "player", "a film");
        const std::string blocked = std::string("{\"BlockInhibited\": \"") + c.what;
        ASSERT_TRUE(support::wait_until([&] { return logind.logged(blocked); }));
    };
    if (c.before_start) start_player();
    logind_probe probe(logind.system_variable(), "2");
    ASSERT_TRUE(sources_ready(logind, true));
    lines expected{"ready"};
    if (c.before_start && c.holds) expected.push_back(player->line("player", "a film", true));
    EXPECT_EQ(probe.wait_for(expected.size()), expected);
    if (!c.before_start) {
        start_player();
        if (c.holds) expected.push_back(player->line("player", "a film", true));
        EXPECT_EQ(probe.wait_for(expected.size()), expected);
    }
    inhibitor marker(logind, "idle", "marker", "the mark");
    expected.push_back(marker.line("marker", "the mark", true));
    EXPECT_EQ(probe.wait_for(expected.size()), expected);
    const std::string player_off = player->line("player", "a film", false);
    player.reset();
    if (c.holds) expected.push_back(player_off);
    EXPECT_EQ(probe.wait_for(expected.size()), expected);
    const std::string marker_off = marker.line("marker", "the mark", false);
    e2e::stop(marker.process);
    expected.push_back(marker_off);
    EXPECT_EQ(probe.wait_for(expected.size()), expected);
}

INSTANTIATE_TEST_SUITE_P(idle_logind, idle_logind_inhibit,
                         testing::Values(inhibit_case{"idle_before_the_start", "idle", true, true},
                                         inhibit_case{"idle_after_the_start", "idle", false, true},
                                         inhibit_case{"sleep_and_idle", "sleep:idle", false, true},
                                         inhibit_case{"sleep_alone_does_not", "sleep", false, false},
                                         inhibit_case{"shutdown_before_the_start_does_not", "shutdown", true, false}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
