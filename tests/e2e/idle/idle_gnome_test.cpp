// vellomar --idle on a headless mutter, GNOME's compositor, whose idle time comes from its D-Bus
// idle monitor: after the idle time the saver is on every output at the output's size; a key ends
// it and it comes back after the next idle time; an org.freedesktop.ScreenSaver inhibit, served
// by the watcher, holds it off until its caller leaves the bus; SIGTERM ends the watch and its
// saver; mutter killed ends the watch with 255. Mutter gives its clients no screenshot, so the
// saver's own Wayland requests (WAYLAND_DEBUG) show where it is: a full-screen toplevel on each
// output and buffers drawn at each output's size.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/mutter_session.h"
#include "support/processes.h"
#include "support/wait_until.h"
#include "support/wayland_log.h"

namespace {

using namespace std::chrono_literals;
using size = std::pair<int, int>;
using support::wait_until;

constexpr const char* idle_seconds = "1";
// Several idle times: how long the test stays idle with an inhibit held before it looks.
constexpr auto held_long = 4s;

// The sizes of the shared-memory buffers the saver made, in the WAYLAND_DEBUG text given.
std::set<size> buffer_sizes(const std::string& text) {
    std::set<size> sizes;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (const auto made = support::buffer_size(line)) sizes.insert(*made);
    }
    return sizes;
}

class idle_gnome : public testing::Test {
protected:
    void SetUp() override {
        if (mutter.unavailable()) GTEST_SKIP() << *mutter.unavailable();
    }

    // The watch's pid: the shell that mutter_session starts writes it, and it becomes the watch.
    pid_t start_watch() {
        watch = mutter.start({"env", "WAYLAND_DEBUG=client", VELLOMAR, "--idle", idle_seconds}, "watch");
        pid_t pid = -1;
        wait_until([&] {
            const std::string written = e2e::file_bytes(mutter.log_path("watch.pid"));
            return (pid = static_cast<pid_t>(std::strtol(written.c_str(), nullptr, 10))) > 0;
        });
        return pid;
    }
    bool saver_runs(pid_t watcher) const { return !e2e::children_of(watcher).empty(); }
    std::string log() const { return mutter.log_text("watch"); }
    // Waits for a saver that is on every output at its size, from what the log holds after `from`.
    void expect_saver_everywhere(std::size_t from) {
        const std::set<size> outputs = {{1280, 720}, {1024, 768}};
        EXPECT_TRUE(wait_until([&] { return buffer_sizes(log().substr(from)) == outputs; }))
            << log().substr(from, 4000);
        // One full-screen toplevel for each output, from the saver's child of that output.
        const std::string shown = log().substr(from);
        int full_screen = 0;
        for (std::size_t at = shown.find(".set_fullscreen(wl_output@"); at != std::string::npos;
             at = shown.find(".set_fullscreen(wl_output@", at + 1))
            ++full_screen;
        EXPECT_EQ(full_screen, 2);
    }
    // Presses a key until the saver has ended; a key sent before its window has the keyboard is lost.
    bool key_until_gone(pid_t watcher) {
        for (int tries = 0; tries < 20; ++tries) {
            mutter.key();
            if (wait_until([&] { return !saver_runs(watcher); }, std::chrono::seconds(1 + tries))) return true;
        }
        return false;
    }

    e2e::mutter_session mutter{"vellomar-idle-e2e", {{1280, 720}, {1024, 768}}};
    e2e::process watch;
};

TEST_F(idle_gnome, the_saver_comes_after_the_idle_time_goes_on_a_key_and_waits_for_a_screensaver_inhibit) {
    const pid_t watcher = start_watch();
    ASSERT_GT(watcher, 0);
    ASSERT_TRUE(wait_until([&] { return saver_runs(watcher); })) << log();
    expect_saver_everywhere(0);
    ASSERT_TRUE(key_until_gone(watcher));
    std::size_t seen = log().size();
    ASSERT_TRUE(wait_until([&] { return saver_runs(watcher); })) << log();
    expect_saver_everywhere(seen);

    // Held before the key, so that the saver cannot come back before the inhibit does.
    e2e::process inhibitor = mutter.start({SCREENSAVER_INHIBITOR}, "inhibitor");
    ASSERT_TRUE(wait_until([&] { return mutter.log_text("inhibitor") == "held\n"; })) << mutter.log_text("inhibitor");
    ASSERT_TRUE(key_until_gone(watcher));
    std::this_thread::sleep_for(held_long);
    EXPECT_FALSE(saver_runs(watcher));
    // The inhibitor leaves the bus as it ends, which lets its inhibit go.
    seen = log().size();
    e2e::stop(inhibitor);
    ASSERT_TRUE(wait_until([&] { return saver_runs(watcher); })) << log();
    expect_saver_everywhere(seen);

    const std::vector<pid_t> saver = e2e::children_of(watcher);
    mutter.signal("watch", SIGTERM);
    EXPECT_EQ(e2e::wait_for_exit(watch, 60s), 0);
    for (const pid_t pid : saver) EXPECT_NE(::kill(pid, 0), 0) << "the saver " << pid << " outlived the watch";
}

// Mutter's end ends its bus too, so either of the watch's connections may tell first; the saver,
// which ends too, leaves the telling to the watch, and its end is no crash. The lines the watch
// prints at its start and at each change (its source, logind's absence from mutter's bus, the
// saver shown, the inhibits) are left aside.
void expect_one_line_for_mutter_gone(const std::string& text) {
    std::istringstream all(text);
    std::string lines;
    for (std::string line; std::getline(all, line);) {
        const bool change = line.starts_with("vellomar: idle source ") || line.starts_with("vellomar: saver shown ") ||
                            line.starts_with("vellomar: inhibit ") || line.starts_with("vellomar: the desktop ") ||
                            line.starts_with("vellomar: no logind ");
        if (line.starts_with("vellomar:") && !change) lines += line + "\n";
    }
    EXPECT_TRUE(lines == "vellomar: mutter's idle monitor is gone\n" || lines == "vellomar: the session bus is gone\n")
        << text.substr(text.size() > 2000 ? text.size() - 2000 : 0);
}

// Killed once the saver has drawn on both outputs: a saver whose children are still connecting
// says that it cannot connect, which is its own line, not the watch's.
TEST_F(idle_gnome, mutter_killed_ends_the_watch_with_one_line_and_255) {
    const pid_t watcher = start_watch();
    ASSERT_TRUE(wait_until([&] { return saver_runs(watcher) && buffer_sizes(log()).size() == 2; })) << log();
    mutter.kill_compositor();
    EXPECT_EQ(e2e::wait_for_exit(watch, 60s), 255);
    expect_one_line_for_mutter_gone(log());
}

// The saver's end known before mutter's: mutter stopped, the saver ended, then mutter killed.
// The watch asks the bus, not the stopped mutter, whether mutter is there: it is, so the saver's
// end is a line of its own, and mutter's loss, later, the last line.
TEST_F(idle_gnome, a_saver_that_ends_before_the_watch_hears_that_mutter_is_gone_is_no_crash) {
    const pid_t watcher = start_watch();
    ASSERT_TRUE(wait_until([&] { return saver_runs(watcher) && !buffer_sizes(log()).empty(); })) << log();
    const std::vector<pid_t> saver = e2e::children_of(watcher);
    ASSERT_FALSE(saver.empty());
    mutter.pause_compositor();
    EXPECT_EQ(::kill(saver.front(), SIGKILL), 0);
    EXPECT_TRUE(wait_until([&] { return ::kill(saver.front(), 0) != 0; })) << "the watch did not take the saver's end";
    mutter.kill_compositor();
    EXPECT_EQ(e2e::wait_for_exit(watch, 60s), 255);
    const std::string text = log();
    std::istringstream all(text);
    std::string last;
    for (std::string line; std::getline(all, line);) {
        if (line.starts_with("vellomar:")) last = line;
    }
    EXPECT_TRUE(last == "vellomar: mutter's idle monitor is gone" || last == "vellomar: the session bus is gone")
        << text.substr(text.size() > 2000 ? text.size() - 2000 : 0);
}

}  // namespace
