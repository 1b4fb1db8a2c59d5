// vellomar on GNOME's compositors, headless: mutter alone and GNOME Shell, each with two virtual
// monitors and keys through RemoteDesktop. Neither has a layer shell, so /s takes a full-screen
// toplevel on each output. mutter gives no screenshots: there the protocol itself, as
// WAYLAND_DEBUG prints it, shows what the compositor asked of the saver and what it drew.
#include <gtest/gtest.h>

#include <signal.h>

#include <cmath>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "support/figure.h"
#include "support/gnome_shell_session.h"

namespace e2e {
namespace {

using support::figure;
using support::measure_figure;
using support::shows_figure;

constexpr const char* wayland_user = "vellomar-wl-e2e";
const std::vector<monitor_size> two_monitors = {{1920, 1080}, {1280, 720}};

std::set<std::pair<int, int>> sizes_of(const std::vector<desktop_output>& outputs) {
    std::set<std::pair<int, int>> sizes;
    for (const desktop_output& o : outputs) sizes.insert({o.width, o.height});
    return sizes;
}

// The sizes that the pattern's two numbers give in the log's lines.
std::set<std::pair<int, int>> sizes_in(const std::string& log, const std::regex& pattern) {
    std::set<std::pair<int, int>> sizes;
    std::istringstream lines(log);
    std::smatch m;
    for (std::string line; std::getline(lines, line);) {
        if (std::regex_search(line, m, pattern)) sizes.insert({std::stoi(m[1]), std::stoi(m[2])});
    }
    return sizes;
}

int lines_matching(const std::string& log, const std::regex& pattern) {
    std::istringstream lines(log);
    int count = 0;
    for (std::string line; std::getline(lines, line);) count += std::regex_search(line, pattern) ? 1 : 0;
    return count;
}

// Polls until the log's text meets the condition.
template <typename condition>
bool wait_for_log(const mutter_session& s, const std::string& log, condition met) {
    const auto end = std::chrono::steady_clock::now() + 120s;
    while (std::chrono::steady_clock::now() < end) {
        if (met(s.log_text(log))) return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

const std::regex toplevel_configure(R"(xdg_toplevel@\d+\.configure\((\d+), (\d+),)");
const std::regex shm_buffer(R"(wl_shm_pool@\d+\.create_buffer\(new id wl_buffer@\d+, \d+, (\d+), (\d+),)");
const std::regex frame_shown(R"(wl_callback@\d+\.done\()");
const std::regex set_fullscreen(R"(xdg_toplevel@\d+\.set_fullscreen\()");

TEST(wayland_mutter, full_screen_asks_each_monitor_for_its_size_draws_frames_there_and_a_key_ends_it) {
    mutter_session mutter(wayland_user, two_monitors);
    if (mutter.unavailable()) GTEST_SKIP() << *mutter.unavailable();
    process saver = mutter.start({"env", "WAYLAND_DEBUG=1", VELLOMAR, "/s"}, "saver.log");
    // mutter configures each full-screen toplevel at its monitor's size, and the saver draws
    // buffers of that size (Mesa's software EGL makes them in shared memory); then frames that
    // mutter has shown, well past the first few of each child.
    const auto drawn_on_each = [&](const std::string& log) {
        return sizes_in(log, shm_buffer) == sizes_of(mutter.outputs()) && lines_matching(log, frame_shown) >= 20;
    };
    ASSERT_TRUE(wait_for_log(mutter, "saver.log", drawn_on_each)) << mutter.compositor_log();
    const std::string log = mutter.log_text("saver.log");
    EXPECT_EQ(lines_matching(log, set_fullscreen), 2);
    EXPECT_EQ(sizes_in(log, toplevel_configure), sizes_of(mutter.outputs()));

    const std::optional<int> status = mutter.key_until_exit(saver);
    ASSERT_TRUE(status) << "a key did not end /s";
    EXPECT_EQ(*status, 0);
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
// for the checks to tell what was wrong. The shell's first notification ("Screen Lock disabled",
// as there is no display manager) lies over the top of the screen for a few seconds.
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
        const auto drawing = [](const std::string& log) { return lines_matching(log, frame_shown) >= 20; };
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
