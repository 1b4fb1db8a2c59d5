// vellomar --idle in the worlds it watches (idle_worlds.h), one table over them. In each, after
// the idle time the saver covers every output at its size; a key ends it and it comes back after
// the next idle time; a saver that crashes gives one line and comes back after the next idle time;
// a second watch is refused with a status of its own; SIGTERM ends the watch and its saver with 0;
// with an inhibitor held nothing shows, and its release shows the saver; the server killed ends
// the watch with 255; the watch's lines at each change, and --idle-status while it runs and once
// it is gone. KWin has no virtual input, so the cases that need a key or an inhibitor stop before
// them there.
#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "idle_worlds.h"
#include "support/wait_until.h"

namespace e2e {
namespace {

using support::wait_until;

// How long the user stays idle with an inhibitor held before the test looks: several idle times.
constexpr auto held_long = 4s;

class idle_watch : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        w = make_world(GetParam());
        if (w->unavailable()) GTEST_SKIP() << *w->unavailable();
    }
    void TearDown() override { w.reset(); }

    // Whether the watch runs a saver now.
    bool saver_runs() const { return !children_of(watch).empty(); }

    // Keys until the saver has ended: a key that reaches the saver ends it.
    void key_until_the_saver_ends() {
        for (int tries = 0; tries < 6 && saver_runs(); ++tries) {
            w->press_key();
            wait_until([&] { return !saver_runs(); }, 5s);
        }
        ASSERT_FALSE(saver_runs()) << "the saver still runs after keys";
    }

    void crash_and_come_back();

    // The line the watch starts with.
    std::string source_line() const {
        return "vellomar: idle source " + w->source_name() + ", idle time 1 s\n" + no_logind_line;
    }
    // What `vellomar --idle-status` prints while the watch runs.
    std::string status_text(bool shown, const std::string& inhibit = {}) const {
        return "source: " + w->source_name() + "\nidle time: 1 s\nsaver: " + (shown ? "shown" : "not shown") + "\n" +
               (inhibit.empty() ? "" : "inhibit: " + inhibit + "\n");
    }
    // Waits until the status is the one given.
    void expect_status(const std::string& expected) {
        command_result status;
        EXPECT_TRUE(wait_until([&] { return (status = w->idle_status()).out == expected && status.status == 0; }))
            << status.status << "\n"
            << status.out << status.err;
    }

    std::unique_ptr<world> w;
    pid_t watch = -1;
};

// The lines of vellomar's own in a log, without those of the protocol or the server.
std::string own_lines(const std::string& log) {
    std::istringstream all(log);
    std::string lines;
    for (std::string line; std::getline(all, line);) {
        if (line.starts_with("vellomar:")) lines += line + "\n";
    }
    return lines;
}

// The status of a watch started where another runs.
constexpr int another_watch_runs = 3;

// The value of a setting of the watch's systemd unit.
std::string unit_setting(const std::string& key) {
    std::istringstream unit(file_bytes(IDLE_UNIT));
    for (std::string line; std::getline(unit, line);) {
        if (line.starts_with(key + "=")) return line.substr(key.size() + 1);
    }
    return {};
}

const std::string shown_on_idle = "vellomar: saver shown (idle)\n";
const std::string ended_on_input = "vellomar: saver ended (input)\n";
const std::string crashed = "vellomar: saver ended (status 137); it shows again after the next idle time\n";

TEST_P(idle_watch, shows_the_saver_after_the_idle_time_again_after_a_key_or_a_crash_and_ends_with_it_on_sigterm) {
    w->start_watch("watch.log");
    watch = w->watch_pid("watch.log");
    ASSERT_GT(watch, 0);
    w->expect_saver_everywhere();
    // One watch per session, with a status of its own, which the unit does not restart for.
    w->start_watch("second.log");
    EXPECT_EQ(w->watch_status("second.log", 30s), another_watch_runs);
    EXPECT_EQ(unit_setting("RestartPreventExitStatus"), std::to_string(another_watch_runs));
    EXPECT_NE(w->watch_log("second.log").find("an idle watch runs already"), std::string::npos)
        << w->watch_log("second.log");

    std::string lines = source_line() + shown_on_idle;
    if (w->has_input()) {
        key_until_the_saver_ends();
        ASSERT_TRUE(wait_until([&] { return saver_runs(); })) << "the saver did not come back";
        w->expect_saver_everywhere();
        crash_and_come_back();
        lines += ended_on_input + shown_on_idle + crashed + shown_on_idle;
    }

    const std::vector<pid_t> savers = children_of(watch);
    ASSERT_EQ(kill(watch, SIGTERM), 0);
    EXPECT_EQ(w->watch_status("watch.log", 30s), 0);
    for (const pid_t saver : savers) EXPECT_NE(kill(saver, 0), 0) << "saver " << saver << " outlived the watch";
    EXPECT_EQ(w->watch_log("watch.log"), lines);
}

void idle_watch::crash_and_come_back() {
    // A saver that crashes: one line, and the watch goes on; it shows the saver again once the
    // user has been active and idle again.
    ASSERT_EQ(kill(children_of(watch).front(), SIGKILL), 0);
    ASSERT_TRUE(wait_until([&] { return w->watch_log("watch.log").ends_with(crashed); })) << w->watch_log("watch.log");
    w->press_key();
    ASSERT_TRUE(wait_until([&] { return saver_runs(); })) << "the saver did not come back after a crash";
    w->expect_saver_everywhere();
}

TEST_P(idle_watch, an_inhibitor_holds_the_saver_off_its_release_shows_it_and_a_lost_server_ends_the_watch_with_255) {
    if (w->has_input()) w->hold();
    w->start_watch("watch.log");
    watch = w->watch_pid("watch.log");
    ASSERT_GT(watch, 0);
    std::string lines = source_line();
    if (w->has_input()) {
        // Not a wait for something to happen: the user must stay idle, held, for several idle times.
        std::this_thread::sleep_for(held_long);
        EXPECT_FALSE(saver_runs()) << "the saver showed while an inhibitor was held";
        expect_status(status_text(false, w->held_inhibit()));
        w->release();
        if (!w->held_inhibit().empty()) {
            lines += "vellomar: inhibit on: " + w->held_inhibit() + "\n";
            lines += "vellomar: inhibit off: " + w->held_inhibit() + "\n";
        }
    }
    w->expect_saver_everywhere();
    expect_status(status_text(true));

    // One line for the fault: the saver, which loses its display too, leaves it to the watch.
    w->kill_server();
    EXPECT_EQ(w->watch_status("watch.log", 60s), 255);
    const std::string log = w->watch_log("watch.log");
    EXPECT_EQ(own_lines(log), lines + shown_on_idle + w->lost_line()) << log;
    const command_result gone = w->idle_status();
    EXPECT_EQ(gone.status, 1);
    EXPECT_TRUE(gone.out.starts_with("vellomar: no idle watch runs on display ")) << gone.out << gone.err;
}

// A saver may see the server go before the watch does, and end with an error first: that is the
// server's loss, one line, not a crash of the saver's. The server stopped, then the saver ended,
// then the server killed makes that order every time.
TEST_P(idle_watch, a_saver_that_ends_before_the_watch_hears_of_the_lost_server_is_no_crash) {
    w->start_watch("watch.log");
    watch = w->watch_pid("watch.log");
    ASSERT_GT(watch, 0);
    w->expect_saver_everywhere();
    const std::vector<pid_t> savers = children_of(watch);
    ASSERT_FALSE(savers.empty());

    w->pause_server();
    EXPECT_EQ(kill(savers.front(), SIGKILL), 0);
    // Gone once the watch has taken its status.
    EXPECT_TRUE(wait_until([&] { return kill(savers.front(), 0) != 0; })) << "the watch did not take the saver's end";
    w->kill_server();
    EXPECT_EQ(w->watch_status("watch.log", 60s), 255);
    EXPECT_EQ(own_lines(w->watch_log("watch.log")), source_line() + shown_on_idle + w->lost_line());
}

// No server at all: one line that says what the watch looked for, and 255.
TEST(idle_watch_alone, a_session_without_a_source_of_idle_time_is_one_line_and_255) {
    const std::string runtime = temporary_file("idle-runtime");
    std::filesystem::remove(runtime);
    std::filesystem::create_directory(runtime);
    const command_result alone =
        run({VELLOMAR, "--idle", "1"},
            {"WAYLAND_DISPLAY=", "DISPLAY=", "DBUS_SESSION_BUS_ADDRESS=", "XDG_RUNTIME_DIR=" + runtime});
    std::filesystem::remove_all(runtime);
    EXPECT_EQ(alone.status, 255);
    EXPECT_EQ(alone.err,
              "vellomar: no source of idle time: WAYLAND_DISPLAY is not set, no session bus, DISPLAY is not set\n");
}

INSTANTIATE_TEST_SUITE_P(worlds, idle_watch, ::testing::Values("xvfb", "sway", "kwin"),
                         [](const ::testing::TestParamInfo<std::string>& world_name) { return world_name.param; });

}  // namespace
}  // namespace e2e
