// vellomar on GNOME's compositors, headless: mutter alone and GNOME Shell, each with two virtual
// monitors and keys through RemoteDesktop. Neither has a layer shell, so /s takes a full-screen
// toplevel on each output. mutter gives no screenshots: there the protocol itself, as
// WAYLAND_DEBUG prints it, shows what the compositor asked of the saver and what it drew.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>
#include <thread>

#include "support/figure.h"
#include "support/gnome_shell_session.h"
#include "support/wayland_log.h"

namespace e2e {
namespace {

using support::figure;
using support::measure_figure;
using support::number_in;
using support::shows_figure;
using support::wayland_message;

constexpr const char* wayland_user = "vellomar-wl-e2e";
const std::vector<monitor_size> two_monitors = {{1920, 1080}, {1280, 720}};

std::set<std::pair<int, int>> sizes_of(const std::vector<desktop_output>& outputs) {
    std::set<std::pair<int, int>> sizes;
    for (const desktop_output& o : outputs) sizes.insert({o.width, o.height});
    return sizes;
}

// What the saver's log says: the sizes of the toplevels' configures and of the buffers, the
// full-screen requests, and the frame callbacks that the compositor answered (not those of the
// client's round trips).
struct protocol {
    std::set<std::pair<int, int>> configured;
    std::set<std::pair<int, int>> buffers;
    int full_screens = 0;
    int frames = 0;
};

protocol read_protocol(const std::string& log) {
    protocol p;
    support::answered_frames frames;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (const auto a = wayland_message(line, "] xdg_toplevel", "configure"); a && a->size() == 3) {
            p.configured.insert({number_in((*a)[0]), number_in((*a)[1])});
        }
        if (const auto size = support::buffer_size(line)) p.buffers.insert(*size);
        if (wayland_message(line, "-> xdg_toplevel", "set_fullscreen")) ++p.full_screens;
        frames.read(line);
    }
    p.frames = frames.count();
    return p;
}

// Polls until the log's text meets the condition.
template <typename condition>
bool wait_for_log(const mutter_session& s, const std::string& log, condition met) {
    const auto end = std::chrono::steady_clock::now() + 120s;
    while (std::chrono::steady_clock::now() < end) {
        if (met(read_protocol(s.log_text(log)))) return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

TEST(wayland_mutter, full_screen_asks_each_monitor_for_its_size_draws_frames_there_and_a_key_or_the_pointer_ends_it) {
    mutter_session mutter(wayland_user, two_monitors);
    if (mutter.unavailable()) GTEST_SKIP() << *mutter.unavailable();
    process saver = mutter.start({"env", "WAYLAND_DEBUG=1", VELLOMAR, "/s"}, "saver.log");
    // mutter configures each full-screen toplevel at its monitor's size, and the saver draws
    // buffers of that size (Mesa's software EGL makes them in shared memory); then frames that
    // mutter has shown, well past the first few of each child.
    const auto drawn_on_each = [&](const protocol& p) {
        return p.buffers == sizes_of(mutter.outputs()) && p.frames >= 20;
    };
    ASSERT_TRUE(wait_for_log(mutter, "saver.log", drawn_on_each)) << mutter.compositor_log();
    const protocol p = read_protocol(mutter.log_text("saver.log"));
    EXPECT_EQ(p.full_screens, 2);
    EXPECT_EQ(p.configured, sizes_of(mutter.outputs()));

    const std::optional<int> status = mutter.key_until_exit(saver);
    ASSERT_TRUE(status) << "a key did not end /s";
    EXPECT_EQ(*status, 0);

    // The pointer: the first move may be the one that enters the saver's surface, so moves go on
    // (to and fro, 20 pixels) until one ends it.
    process moved = mutter.start({"env", "WAYLAND_DEBUG=1", VELLOMAR, "/s"}, "pointer.log");
    ASSERT_TRUE(wait_for_log(mutter, "pointer.log", drawn_on_each)) << mutter.log_text("pointer.log");
    std::optional<int> moved_status;
    for (auto [wait, dx] = std::pair{1s, 20}; !moved_status && wait <= 16s; wait *= 2, dx = -dx) {
        mutter.pointer_by(dx, 0);
        moved_status = wait_for_exit(moved, wait);
    }
    ASSERT_TRUE(moved_status) << "a pointer move did not end /s";
    EXPECT_EQ(*moved_status, 0);
}

bool centred(const picture& p) {
    const figure f = measure_figure(p);
    return std::abs(f.centre_x - p.width / 2.0) <= 6.0 && std::abs(f.centre_y - p.height / 2.0) <= 6.0;
}

void expect_figure_fills(const picture& shot, const desktop_output& output) {
    EXPECT_EQ(shot.width, output.width) << output.name;
    EXPECT_EQ(shot.height, output.height) << output.name;
    const figure f = measure_figure(shot);
    EXPECT_NEAR(f.centre_x, output.width / 2.0, 6.0) << output.name;
    EXPECT_NEAR(f.centre_y, output.height / 2.0, 6.0) << output.name;
}

// Polls until the output shows the figure at its centre, or returns the last picture of a figure
// for the checks to tell what was wrong: the shell may still be animating its overview's end.
std::optional<picture> wait_for_figure(const gnome_shell_session& shell, const desktop_output& output) {
    std::optional<picture> last;
    const auto end = std::chrono::steady_clock::now() + 120s;
    while (std::chrono::steady_clock::now() < end) {
        if (auto p = shell.shot(output.name); p && shows_figure(*p)) {
            if (centred(*p)) return p;
            last = p;
        }
        std::this_thread::sleep_for(200ms);
    }
    return last;
}

// One shell for both cases, since it starts slowly: each ends its saver before the next.
TEST(wayland_gnome_shell, full_screen_covers_each_monitor_and_a_key_ends_it_once_the_overview_is_left) {
    gnome_shell_session shell(wayland_user, two_monitors);
    if (shell.unavailable()) GTEST_SKIP() << *shell.unavailable();
    {
        SCOPED_TRACE("outside the overview");
        process saver = shell.start({VELLOMAR, "/s"}, "saver.log");
        for (const desktop_output& output : shell.outputs()) {
            const auto shot = wait_for_figure(shell, output);
            ASSERT_TRUE(shot) << output.name << " never showed the figure\n" << shell.log_text("saver.log");
            expect_figure_fills(*shot, output);
        }
        const std::optional<int> status = shell.key_until_exit(saver);
        ASSERT_TRUE(status) << "a key did not end /s";
        EXPECT_EQ(*status, 0);
    }
    {
        // As after a login: the overview is open when the saver starts, and its window is a
        // thumbnail there that the shell's own keyboard grab keeps every key from.
        SCOPED_TRACE("started in the overview");
        shell.show_overview(true);
        process saver = shell.start({"env", "WAYLAND_DEBUG=1", VELLOMAR, "/s"}, "overview.log");
        const auto drawing = [](const protocol& p) { return p.frames >= 20; };
        ASSERT_TRUE(wait_for_log(shell, "overview.log", drawing)) << shell.compositor_log();
        ASSERT_TRUE(shell.overview_shown());
        // Escape, which would end the saver had it the keyboard, is the shell's: it leaves the
        // overview, and the saver runs on.
        shell.key(evdev_key_escape);
        const auto end = std::chrono::steady_clock::now() + 60s;
        while (shell.overview_shown() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(100ms);
        ASSERT_FALSE(shell.overview_shown()) << "Escape did not leave the overview";
        EXPECT_FALSE(wait_for_exit(saver, 0ms)) << "the saver had the key that left the overview";
        // Now forward, full screen: the next key is the saver's.
        for (const desktop_output& output : shell.outputs()) {
            const auto shot = wait_for_figure(shell, output);
            ASSERT_TRUE(shot) << output.name;
            expect_figure_fills(*shot, output);
        }
        const std::optional<int> status = shell.key_until_exit(saver);
        ASSERT_TRUE(status) << "a key did not end /s after the overview";
        EXPECT_EQ(*status, 0);
    }
}

}  // namespace
}  // namespace e2e
