// No D-Bus peer can hold the idle watch up: `vellomar --idle 1` on a headless mutter, with a peer
// stopped (SIGSTOP) while the watch waits for its answer, ends on SIGTERM with 0 and leaves no
// saver behind. The peers: mutter itself, before it has answered for its idle watch, or while it
// shows the saver; and a session manager that stops at the watch's first call to it
// (tests/support/stopping_peer.py). A watch whose calls wait for their answer waits sd-bus's 25 s
// a call; the deadline below is generous for the watch that does not wait, and shorter than one
// such call. The time itself is the benchmark's (bench/idle_watch.sh).
#include <signal.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/mutter_session.h"
#include "support/processes.h"
#include "support/wait_until.h"

namespace {

using namespace std::chrono_literals;
using support::wait_until;

constexpr auto end_deadline = 20s;

// The letter of the process's state in /proc (T: stopped), or none once it is gone.
char state_of(pid_t pid) {
    const std::string stat = e2e::file_bytes("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t end = stat.rfind(')');
    return end != std::string::npos && end + 2 < stat.size() ? stat[end + 2] : '\0';
}

// Whether the process blocks SIGTERM, as the watch does once its loop reads the ending signals.
bool blocks_sigterm(pid_t pid) {
    std::istringstream status(e2e::file_bytes("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("SigBlk:")) return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1;
    }
    return false;
}

class stopped_peer;

struct stopped_peer_case {
    const char* name;
    bool saver_first;  // the saver has drawn before the peer stops; otherwise mutter stops before the watch starts
    void (*stop)(stopped_peer& test);
};

void PrintTo(const stopped_peer_case& c, std::ostream* out) { *out << c.name; }

class stopped_peer : public testing::TestWithParam<stopped_peer_case> {
protected:
    void SetUp() override {
        if (mutter.unavailable()) GTEST_SKIP() << *mutter.unavailable();
    }

    // Without the Wayland display, mutter's D-Bus monitor is the first source the watch tries: a
    // Wayland connection's first round trip would wait for a stopped mutter before any D-Bus.
    pid_t start_watch(bool wayland) {
        std::vector<std::string> command = {"env", "WAYLAND_DEBUG=client", VELLOMAR, "--idle", "1"};
        if (!wayland) command.insert(command.begin() + 1, "--unset=WAYLAND_DISPLAY");
        watch = mutter.start(command, "watch");
        pid_t pid = -1;
        wait_until([&] {
            const std::string written = e2e::file_bytes(mutter.log_path("watch.pid"));
            return (pid = static_cast<pid_t>(std::strtol(written.c_str(), nullptr, 10))) > 0;
        });
        return pid;
    }
    // The saver has drawn a frame: it has made a buffer (WAYLAND_DEBUG's create_buffer).
    bool saver_drawn() const {
        return !e2e::children_of(watcher).empty() && log().find("wl_shm_pool@") != std::string::npos &&
               log().find(".create_buffer(") != std::string::npos;
    }
    std::string log() const { return mutter.log_text("watch"); }

public:
    e2e::mutter_session mutter{"vellomar-idle-e2e", {{640, 480}}};
    e2e::process watch;
    pid_t watcher = -1;
    e2e::process peer;
};

void mutter_stopped(stopped_peer& t) { t.mutter.pause_compositor(); }

// The saver's error end has the watch make sure of its server.
void mutter_stopped_then_the_saver_killed(stopped_peer& t) {
    t.mutter.pause_compositor();
    const std::vector<pid_t> saver = e2e::children_of(t.watcher);
    ASSERT_FALSE(saver.empty());
    ASSERT_EQ(::kill(saver.front(), SIGKILL), 0);
    ASSERT_TRUE(wait_until([&] { return ::kill(saver.front(), 0) != 0; })) << "the watch did not take the saver's end";
}

// A session manager that comes while the saver shows is asked for its inhibit flag at once.
void a_session_manager_that_stops_at_the_first_call(stopped_peer& t) {
    t.peer = t.mutter.start({STOPPING_PEER, "org.gnome.SessionManager"}, "peer");
    const auto peer_pid = [&] {
        const std::string written = e2e::file_bytes(t.mutter.log_path("peer.pid"));
        return static_cast<pid_t>(std::strtol(written.c_str(), nullptr, 10));
    };
    const auto stopped_mid_call = [&] {
        return t.mutter.log_text("peer").starts_with("owned\ncalled ") && state_of(peer_pid()) == 'T';
    };
    ASSERT_TRUE(wait_until(stopped_mid_call)) << t.mutter.log_text("peer");
}

TEST_P(stopped_peer, sigterm_ends_the_watch_with_0_and_no_saver_is_left) {
    const stopped_peer_case& c = GetParam();
    if (!c.saver_first) c.stop(*this);
    watcher = start_watch(c.saver_first);
    ASSERT_GT(watcher, 0);
    ASSERT_TRUE(wait_until([&] { return blocks_sigterm(watcher); }));
    if (c.saver_first) {
        ASSERT_TRUE(wait_until([&] { return saver_drawn(); })) << log();
        c.stop(*this);
        if (HasFatalFailure()) return;
    }
    const std::vector<pid_t> saver = e2e::children_of(watcher);
    mutter.signal("watch", SIGTERM);
    EXPECT_EQ(e2e::wait_for_exit(watch, end_deadline), 0) << log().substr(0, 2000);
    for (const pid_t pid : saver) EXPECT_NE(::kill(pid, 0), 0) << "the saver " << pid << " outlived the watch";
}

INSTANTIATE_TEST_SUITE_P(
    idle_dbus_stopped, stopped_peer,
    testing::Values(stopped_peer_case{"mutter_before_it_answers_for_the_idle_watch", false, mutter_stopped},
                    stopped_peer_case{"mutter_while_the_saver_shows", true, mutter_stopped},
                    stopped_peer_case{"mutter_then_the_saver_killed", true, mutter_stopped_then_the_saver_killed},
                    stopped_peer_case{"the_session_manager_at_its_first_call", true,
                                      a_session_manager_that_stops_at_the_first_call}),
    [](const testing::TestParamInfo<stopped_peer_case>& each) { return std::string(each.param.name); });

}  // namespace
