// vellomar on three monitors of mixed sizes, one left of and lower than the primary: Xorg with the
// dummy driver, arranged by three_monitors.sh. Xorg needs root; the daemon's case runs the daemon
// as a user of its own on root's server, as the daemon tests do on Xvfb.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "support/xscreensaver_session.h"

namespace {

using namespace e2e;
namespace fs = std::filesystem;

// One output's rectangle in the root window's pixels, its top-left corner at x, y.
struct monitor {
    const char* output;
    int x, y, width, height;
};
// The layout of three_monitors.sh, in the server's coordinates.
constexpr monitor monitors[] = {
    {"DUMMY0", 1280, 0, 1920, 1080},
    {"DUMMY1", 0, 200, 1280, 1024},
    {"DUMMY2", 3200, 0, 1024, 768},
};
// The right edge of DUMMY2, 3200 + 1024; a root screenshot of any other width is not yet the
// arranged screen and does not count.
constexpr int screen_width = 4224;
// The bottom of DUMMY1, 200 + 1024; DUMMY0 and DUMMY2 end higher, so the strips below them are
// background that no monitor covers.
constexpr int screen_height = 1224;
// The root window's background, which the saver never draws.
constexpr std::uint8_t magenta[3] = {255, 0, 255};

constexpr const char* saver_user = "vellomar-e2e";

// Copies the monitor's rectangle row by row at 3 bytes a pixel, starting each row at p.at(m.x, y);
// p must hold the whole rectangle. DUMMY1, for one, gives 1280x1024 pixels from rows 200 to 1223.
picture crop(const picture& p, const monitor& m) {
    picture part;
    part.width = m.width;
    part.height = m.height;
    for (int y = m.y; y < m.y + m.height; ++y) {
        const std::uint8_t* row = p.at(m.x, y);
        part.rgb.insert(part.rgb.end(), row, row + static_cast<std::ptrdiff_t>(m.width) * 3);
    }
    return part;
}

// Counts pixels whose three bytes are exactly magenta; 0 means something has been drawn over every
// pixel of the part.
int background_pixels(const picture& p) {
    int count = 0;
    for (std::size_t k = 0; k < p.rgb.size(); k += 3) count += std::equal(magenta, magenta + 3, &p.rgb[k]) ? 1 : 0;
    return count;
}

// The picture once no monitor shows the background any more and the figure has been drawn.
std::optional<picture> wait_until_covered(const x_server& x, std::chrono::seconds limit = 120s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        // The screenshot can fail or come back at another size while the server or the saver
        // starts, so both only lead to another try 250ms later.
        std::optional<picture> p = screenshot(x, "root");
        // All three must hold at once: the full arranged size, no background inside any monitor,
        // and a figure brighter than 60, so that a cover drawn black alone does not count.
        if (p && p->width == screen_width && p->height == screen_height &&
            std::all_of(std::begin(monitors), std::end(monitors),
                        [&](const monitor& m) { return background_pixels(crop(*p, m)) == 0; }) &&
            measure_figure(*p).brightest > 60) {
            return p;
        }
        std::this_thread::sleep_for(250ms);
    }
    return std::nullopt;
}

// The script's serve step, with 1 and the path of the server's log as its arguments.
std::vector<std::string> xorg_command(const std::string& log) { return {"bash", THREE_MONITORS, "serve", "1", log}; }

class three_monitors : public ::testing::Test {
protected:
    void SetUp() override {
        // The skip comes before mkdtemp, so folder stays empty and TearDown removes nothing.
        if (::geteuid() != 0) GTEST_SKIP() << "Xorg with the dummy driver needs root";
        char pattern[] = "/tmp/vellomar-monitors-XXXXXX";
        // mkdtemp fills in the XXXXXX of pattern itself, so pattern holds the new folder's path
        // afterwards.
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        if (!folder.empty()) fs::remove_all(folder);
    }

    void start_server() {
        // The arrangement follows at once, since the monitors' layout comes only from the script's
        // arrange step.
        x.emplace(xorg_command(folder + "/xorg.log"));
        arrange(*x);
    }
    // Static, so that the daemon's case can arrange the server its session starts as well.
    static void arrange(const x_server& server) {
        const command_result arranged = server.tool({"bash", THREE_MONITORS, "arrange"});
        ASSERT_EQ(arranged.status, 0) << arranged.err;
    }

    std::string folder;
    std::optional<x_server> x;
};

TEST_F(three_monitors, full_screen_covers_every_monitor_with_the_figure_in_the_middle_of_all) {
    start_server();
    // The pointer in the primary's middle before the start, where the saver measures from.
    ASSERT_EQ(x->tool({"xdotool", "mousemove", "2240", "540"}).status, 0);
    process saver = spawn({VELLOMAR, "/s"}, {x->environment()}, 300s);
    const std::optional<picture> shown = wait_until_covered(*x);
    ASSERT_TRUE(shown) << "the monitors were not all covered by a picture";
    const figure f = measure_figure(*shown);
    // The figure is centred on the whole screen, not on the primary: 2112 within about 127 pixels,
    // and 612 within about 37.
    EXPECT_NEAR(f.centre_x, screen_width / 2.0, 0.03 * screen_width);
    EXPECT_NEAR(f.centre_y, screen_height / 2.0, 0.03 * screen_height);
    stop(saver);
}

TEST_F(three_monitors, a_key_ends_full_screen_with_0) {
    start_server();
    ASSERT_EQ(x->tool({"xdotool", "mousemove", "2240", "540"}).status, 0);
    process saver = spawn({VELLOMAR, "/s"}, {x->environment()}, 300s);
    ASSERT_TRUE(wait_until_covered(*x));
    // Any key will do; x is one.
    ASSERT_EQ(x->tool({"xdotool", "key", "x"}).status, 0);
    EXPECT_EQ(wait_for_exit(saver, 60s), 0);
    stop(saver);
}

TEST_F(three_monitors, the_preview_draws_inside_a_window_on_the_left_monitor) {
    start_server();
    // No window manager: the window stays where it asks to be, on DUMMY1.
    process owner = spawn({"xmessage", "-geometry", "320x240+280+400", "-title", "Left parent", "-bg", "black", "-fg",
                           "black", "a window of the test"},
                          {x->environment()}, 300s, "/dev/null", "/dev/null");
    // The window's id as the tool prints it, which /p takes as its argument.
    const std::optional<std::string> parent = wait_for_window(*x, "Left parent");
    ASSERT_TRUE(parent);
    const std::optional<geometry> placed = window_geometry(*x, *parent);
    ASSERT_TRUE(placed);
    const monitor& left = monitors[1];
    EXPECT_EQ(placed->x, 280);
    EXPECT_EQ(placed->y, 400);
    // 280 + 320 = 600 is at most 1280, and 400 + 240 = 640 is at most 1224, so the whole window
    // lies on DUMMY1.
    EXPECT_LE(placed->x + placed->width, left.x + left.width);
    EXPECT_LE(placed->y + placed->height, left.y + left.height);

    process saver = spawn({VELLOMAR, "/p", *parent}, {x->environment()}, 300s);
    const std::optional<picture> shown = wait_for_drawing(*x, *parent);
    ASSERT_TRUE(shown) << "nothing was drawn in the window";
    const figure f = measure_figure(*shown);
    // Here the figure is centred on the window, not on a monitor.
    EXPECT_NEAR(f.centre_x, shown->width / 2.0, 0.03 * shown->width);
    EXPECT_NEAR(f.centre_y, shown->height / 2.0, 0.03 * shown->height);
    // Two frames show that the preview goes on drawing after its first picture.
    EXPECT_TRUE(wait_for_frames(*x, *parent, 2));

    // The window's end ends the preview.
    stop(owner);
    EXPECT_EQ(wait_for_exit(saver, 60s), 0);
    stop(saver);
}

TEST_F(three_monitors, xscreensaver_runs_one_hack_per_monitor_each_centred_on_its_own) {
    // make_saver_user gives a reason when it cannot make the user, and the case is skipped with
    // it.
    if (const auto cannot = make_saver_user(saver_user)) GTEST_SKIP() << *cannot;
    daemon_session session(saver_user, "vellomar-monitors-daemon");
    // A copy under the session's folder, so that pgrep matching this path counts only the hacks
    // xscreensaver started.
    const fs::path hack = fs::path(session.folder) / "vellomar";
    fs::copy_file(VELLOMAR, hack);
    session.select_only(hack.string());
    // The log goes to the fixture's folder, which SetUp made.
    session.start_server(xorg_command(folder + "/xorg.log"));
    arrange(*session.x);
    // The background outside the monitors stays; each monitor gets a window and a hack of its own.
    ASSERT_TRUE(session.command_until_drawn({"-activate"})) << run({"cat", session.log()}).out;

    const auto every_monitor_drawn = [](const picture& p) {
        return std::all_of(std::begin(monitors), std::end(monitors), [&](const monitor& m) {
            const picture part = crop(p, m);
            return background_pixels(part) == 0 && measure_figure(part).brightest > 60;
        });
    };
    std::optional<picture> shown;
    // At most 240 tries 250ms apart, about 60 seconds.
    for (int attempt = 0; attempt < 240 && !(shown && every_monitor_drawn(*shown)); ++attempt) {
        std::this_thread::sleep_for(250ms);
        shown = screenshot(*session.x, "root");
    }
    ASSERT_TRUE(shown && every_monitor_drawn(*shown)) << run({"cat", session.log()}).out;
    for (const monitor& m : monitors) {
        const figure f = measure_figure(crop(*shown, m));
        // Each figure is centred on its own monitor, unlike full screen, where one figure is
        // centred on the whole screen.
        EXPECT_NEAR(f.centre_x, m.width / 2.0, 0.03 * m.width) << m.output;
        EXPECT_NEAR(f.centre_y, m.height / 2.0, 0.03 * m.height) << m.output;
    }
    const command_result hacks = run({"pgrep", "-c", "-u", saver_user, "-f", hack.string()});
    // pgrep -c prints how many processes match: one hack for each of the three monitors.
    EXPECT_EQ(hacks.out, "3\n");

    ASSERT_EQ(run(session.as_user({"xscreensaver-command", "-deactivate"})).status, 0);
    // Up to 300 checks 100ms apart, about 30 seconds, until pgrep finds no hack and so exits
    // non-zero.
    for (int wait = 0; wait < 300 && run({"pgrep", "-u", saver_user, "-f", hack.string()}).status == 0; ++wait) {
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_NE(run({"pgrep", "-u", saver_user, "-f", hack.string()}).status, 0);
}

}  // namespace
