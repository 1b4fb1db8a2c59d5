// vellomar /s, --background and -window on a headless sway; their ends on a signal.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "support/nested_sway_session.h"
#include "support/sway_session.h"
#include "support/wait_until.h"
#include "support/wayland_log.h"

namespace e2e {
namespace {

constexpr const char* wayland_user = "vellomar-wl-e2e";

// The figure's centre lies at the centre of the picture, to within a few pixels.
void expect_centred(const picture& p, const std::string& output) {
    const figure f = measure_figure(p);
    EXPECT_NEAR(f.centre_x, p.width / 2.0, 6.0) << output;
    EXPECT_NEAR(f.centre_y, p.height / 2.0, 6.0) << output;
}

// How sharp the figure's edges are: the mean of the largest 1 % of steps between neighbouring
// pixels (grey, r + g + b), relative to the brightest pixel. A picture drawn at half the
// resolution and enlarged twice smoothly has its steps spread over two pixels: about half as
// large (0.020 against 0.038 in a trial, where the one drawn at scale 2 had 0.031).
double edge_sharpness(const picture& p) {
    const int brightest = measure_figure(p).brightest;
    std::vector<int> steps;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x + 1 < p.width; ++x) {
            const std::uint8_t* a = p.at(x, y);
            const std::uint8_t* b = p.at(x + 1, y);
            steps.push_back(std::abs((a[0] + a[1] + a[2]) - (b[0] + b[1] + b[2])));
        }
    }
    std::sort(steps.begin(), steps.end(), std::greater<>());
    const std::size_t top = std::max<std::size_t>(steps.size() / 100, 1);
    double sum = 0;
    for (std::size_t i = 0; i < top; ++i) sum += steps[i];
    return sum / static_cast<double>(top) / std::max(brightest, 1);
}

// How much more often a pixel at an even column equals its right neighbour than one at an odd
// column does, over the figure (pairs not both black). A picture enlarged twice by repeating
// pixels, as a compositor's nearest filter does, has every even pair equal: about 0.4 more
// than the odd ones. One drawn at its own resolution has no such rhythm: about 0.
double pixel_doubling(const picture& p) {
    int pairs[2] = {};
    int equal[2] = {};
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x + 1 < p.width; ++x) {
            const std::uint8_t* a = p.at(x, y);
            const std::uint8_t* b = p.at(x + 1, y);
            if (a[0] + a[1] + a[2] == 0 && b[0] + b[1] + b[2] == 0) continue;
            ++pairs[x % 2];
            if (std::equal(a, a + 3, b)) ++equal[x % 2];
        }
    }
    return static_cast<double>(equal[0]) / std::max(pairs[0], 1) -
           static_cast<double>(equal[1]) / std::max(pairs[1], 1);
}

class wayland_saver : public ::testing::Test {
protected:
    void SetUp() override {
        sway.emplace(wayland_user);
        if (sway->unavailable()) GTEST_SKIP() << *sway->unavailable();
    }
    void TearDown() override {
        stop(saver);
        sway.reset();
    }

    // The supervisor, which vellomar became (exec) in the process that start() ran.
    pid_t supervisor_pid() const { return std::stoi(file_bytes(sway->log_path("saver.log") + ".pid")); }

    std::optional<sway_session> sway;
    process saver;
};

// Until the process has ended (gone, or a zombie that its new parent has not reaped yet).
bool ends(pid_t pid, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        const std::string stat = file_bytes("/proc/" + std::to_string(pid) + "/stat");
        if (stat.empty() || stat.substr(stat.rfind(')') + 2, 1) == "Z") return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

// Polls until the output's picture, of that many pixels, has the figure at its centre.
std::optional<picture> wait_for_centred_figure(const sway_session& sway, const std::string& output, int width,
                                               int height) {
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < end) {
        if (auto p = sway.shot(output); p && p->width == width && p->height == height && shows_figure(*p)) {
            const figure f = measure_figure(*p);
            if (std::abs(f.centre_x - width / 2.0) <= 6.0 && std::abs(f.centre_y - height / 2.0) <= 6.0) return p;
        }
        std::this_thread::sleep_for(200ms);
    }
    return std::nullopt;
}

// Whether the tree lists the saver's -window, or lists it full screen.
bool lists_window(const sway_session& sway, bool full_screen) {
    const std::string tree = sway.tree();
    return tree.find(R"("app_id": "vellomar")") != std::string::npos &&
           (!full_screen || tree.find(R"("fullscreen_mode": 1)") != std::string::npos);
}

bool wait_for_window(const sway_session& sway, bool full_screen) {
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < end) {
        if (lists_window(sway, full_screen)) return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

// Whether the process is gone, reaped by its parent.
bool gone(pid_t pid) { return file_bytes("/proc/" + std::to_string(pid) + "/stat").empty(); }

TEST_F(wayland_saver,
       full_screen_covers_each_output_at_its_own_size_and_scale_over_a_full_screen_window_and_a_key_ends_it) {
    // Beside HEADLESS-1 (800x600), an output of 1280x720 pixels at scale 2: 640x360 in the layout.
    const std::string second = sway->add_output(800, 0, 1280, 720, 2);
    // A seat with a pointer as well as the keyboard, and a full-screen window on HEADLESS-1 (the
    // saver's own -window, whose small figure lies in its corner): /s lies above it and takes the
    // keyboard from it.
    sway->add_pointer();
    process window = sway->start({VELLOMAR, "-window", "-geometry", "200x100"}, "window.log");
    ASSERT_TRUE(wait_for_window(*sway, false)) << sway->log_text("window.log");
    ASSERT_EQ(sway->swaymsg({"[app_id=vellomar]", "fullscreen", "enable"}).status, 0);
    ASSERT_TRUE(wait_for_window(*sway, true)) << sway->tree();

    saver = sway->start({VELLOMAR, "/s"}, "saver.log");
    // Until the saver covers it, the output shows the window's figure in its corner.
    const auto first_shot = wait_for_centred_figure(*sway, "HEADLESS-1", 800, 600);
    const auto second_shot = sway->wait_for_figure(second);
    ASSERT_TRUE(first_shot) << sway->tree();
    ASSERT_TRUE(second_shot);
    EXPECT_EQ(first_shot->width, 800);
    EXPECT_EQ(first_shot->height, 600);
    // The scaled output's picture has its physical pixels: twice the logical size.
    EXPECT_EQ(second_shot->width, 1280);
    EXPECT_EQ(second_shot->height, 720);
    expect_centred(*first_shot, "HEADLESS-1");
    expect_centred(*second_shot, second);
    // Drawn at the output's resolution, not enlarged: its edges as sharp as those at scale 1
    // (a smooth enlargement halves them), and no pixels repeated in pairs (a nearest one).
    EXPECT_GT(edge_sharpness(*second_shot), 0.7 * edge_sharpness(*first_shot));
    EXPECT_LT(std::abs(pixel_doubling(*second_shot)), 0.1);

    // The key reaches one output's saver; the saver on the other ends with it, before the
    // supervisor does.
    const std::vector<pid_t> children = children_of(supervisor_pid());
    ASSERT_EQ(children.size(), 2u);
    const std::optional<int> status = sway->key_until_exit(saver, "a");
    ASSERT_TRUE(status) << "a key did not end /s";
    EXPECT_EQ(*status, 0);
    for (const pid_t child : children) EXPECT_TRUE(gone(child)) << "the child " << child << " outlived the supervisor";
    stop(window);
}

TEST_F(wayland_saver, a_pointer_move_of_two_pixels_leaves_it_running_and_one_of_five_or_a_click_ends_it) {
    // The pointer stands at the output's centre, where it enters the saver's surface.
    sway->add_pointer();
    sway->pointer_to(400, 300, 800, 600);
    saver = sway->start({VELLOMAR, "/s"}, "saver.log");
    ASSERT_TRUE(sway->wait_for_figure("HEADLESS-1"));
    sway->pointer_by(2, 0);
    // Frames drawn after the motion: the saver has handled it, as it handles input before ticks.
    ASSERT_TRUE(sway->wait_for_frames("HEADLESS-1", 3));
    EXPECT_FALSE(wait_for_exit(saver, 0ms)) << "a move of 2 pixels ended /s";
    sway->pointer_by(3, 0);
    const std::optional<int> moved = wait_for_exit(saver, 60s);
    ASSERT_TRUE(moved) << "a move of 5 pixels did not end /s";
    EXPECT_EQ(*moved, 0);

    // Again, and the left button where the pointer stands.
    saver = sway->start({VELLOMAR, "/s"}, "saver.log");
    ASSERT_TRUE(sway->wait_for_figure("HEADLESS-1"));
    sway->click(0x110);
    const std::optional<int> clicked = wait_for_exit(saver, 60s);
    ASSERT_TRUE(clicked) << "a click did not end /s";
    EXPECT_EQ(*clicked, 0);
}

// Whether the protocol log (WAYLAND_DEBUG) has an event of that name of such an object.
bool logs_event(const std::string& log, const std::string& object, const std::string& name) {
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (support::wayland_message(line, "] " + object, name)) return true;
    }
    return false;
}

// The Enter that started the saver, still down when its surface takes the keyboard (it comes in
// wl_keyboard.enter's keys): its release does not end the saver, a new press does.
TEST_F(wayland_saver, a_key_held_from_before_the_start_does_not_end_it_when_let_go_and_a_new_press_does) {
    constexpr std::uint32_t enter = 28;  // KEY_ENTER
    sway->add_keyboard();
    sway->key(enter, true);
    saver = sway->start({"env", "WAYLAND_DEBUG=1", VELLOMAR, "/s"}, "saver.log");
    ASSERT_TRUE(sway->wait_for_figure("HEADLESS-1"));
    // The release must come once the saver has the keyboard, or it would never see it.
    ASSERT_TRUE(support::wait_until([&] { return logs_event(sway->log_text("saver.log"), "wl_keyboard", "enter"); }))
        << "the saver's surface never got the keyboard";
    sway->key(enter, false);
    ASSERT_TRUE(sway->wait_for_frames("HEADLESS-1", 3) && !wait_for_exit(saver, 0ms))
        << "the release of a key held from before the start ended /s";
    sway->key(enter, true);
    const std::optional<int> pressed = wait_for_exit(saver, 60s);
    ASSERT_TRUE(pressed) << "a new press did not end /s";
    EXPECT_EQ(*pressed, 0);
}

// Rows from the top of the picture whose every pixel is pure red.
int red_rows(const picture& p) {
    int rows = 0;
    for (; rows < p.height; ++rows) {
        for (int x = 0; x < p.width; ++x) {
            const std::uint8_t* pixel = p.at(x, rows);
            if (pixel[0] != 255 || pixel[1] != 0 || pixel[2] != 0) return rows;
        }
    }
    return rows;
}

// swaybar, docked at the top, reserves its strip: windows lie below it. The saver lies over it
// and covers the whole output, at the output's size.
TEST(wayland_panel, full_screen_covers_the_strip_that_a_bar_reserves) {
    constexpr int bar_height = 40;
    sway_session sway(wayland_user, 800, 600, 1,
                      "bar {\n position top\n height " + std::to_string(bar_height) +
                          "\n workspace_buttons no\n colors {\n  background #ff0000\n }\n}");
    if (sway.unavailable()) GTEST_SKIP() << *sway.unavailable();
    ASSERT_TRUE(support::wait_until([&] {
        const auto p = sway.shot("HEADLESS-1");
        return p && red_rows(*p) == bar_height;
    })) << "no bar of "
        << bar_height << " pixels showed\n"
        << sway.compositor_log();

    process saver = sway.start({"env", "WAYLAND_DEBUG=1", VELLOMAR, "/s"}, "saver.log");
    const auto shot = wait_for_centred_figure(sway, "HEADLESS-1", 800, 600);
    std::optional<std::pair<int, int>> buffer;
    std::istringstream lines(sway.log_text("saver.log"));
    for (std::string line; std::getline(lines, line);) {
        if (const auto size = support::buffer_size(line)) buffer = size;
    }
    stop(saver);
    EXPECT_EQ(buffer, std::make_optional(std::make_pair(800, 600))) << "the saver's last buffer";
    ASSERT_TRUE(shot) << "the figure is not at the output's centre";
    EXPECT_EQ(red_rows(*shot), 0) << "the bar shows above the saver";
}

// Polls until the process has that many children.
bool wait_for_children(pid_t parent, std::size_t count) {
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < end) {
        if (children_of(parent).size() == count) return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

// Disabled, an output of sway 1.7 stays, wl_output and all, and shows nothing; the saver runs on
// (an output that really goes away: wayland_unplug below).
TEST_F(wayland_saver, an_output_added_changed_disabled_and_enabled_during_full_screen_gets_a_saver_of_its_size) {
    saver = sway->start({VELLOMAR, "/s"}, "saver.log");
    ASSERT_TRUE(sway->wait_for_figure("HEADLESS-1"));
    const std::string added = sway->add_output(800, 0, 640, 480, 1);
    const auto shot = sway->wait_for_figure(added);
    ASSERT_TRUE(shot) << "the added output " << added << " never showed the figure\n"
                      << sway->log_text("saver.log") << sway->swaymsg({"-t", "get_outputs"}).out;
    expect_centred(*shot, added);

    // A saver that kept its old size would lie in the corner of the output's new picture.
    const struct {
        const char* change;
        std::vector<std::string> command;
        int width;  // the output's picture, in pixels
        int height;
    } changes[] = {
        {"a new mode", {"res", "1024x768"}, 1024, 768},
        {"a new scale", {"scale", "2"}, 1024, 768},
    };
    for (const auto& c : changes) {
        std::vector<std::string> command = {"output", added};
        command.insert(command.end(), c.command.begin(), c.command.end());
        ASSERT_EQ(sway->swaymsg(command).status, 0) << c.change;
        ASSERT_TRUE(wait_for_centred_figure(*sway, added, c.width, c.height)) << c.change << "\n"
                                                                              << sway->log_text("saver.log");
        // One saver for each output, the old one ended.
        ASSERT_TRUE(wait_for_children(supervisor_pid(), 2)) << c.change;
    }

    ASSERT_EQ(sway->swaymsg({"output", added, "disable"}).status, 0);
    ASSERT_TRUE(sway->wait_for_frames("HEADLESS-1", 3)) << "HEADLESS-1 stopped drawing";
    EXPECT_FALSE(wait_for_exit(saver, 0ms)) << "the output's disabling ended /s";
    // Enabled again, it shows the saver again.
    ASSERT_EQ(sway->swaymsg({"output", added, "enable"}).status, 0);
    EXPECT_TRUE(wait_for_centred_figure(*sway, added, 1024, 768)) << "the output enabled again showed no saver";
}

// The child of the supervisor that draws on the output, or -1.
pid_t child_for_output(pid_t supervisor, const std::string& output) {
    for (const pid_t child : children_of(supervisor)) {
        // Its command line: the program, the mode's word and the output's name, each ended by a NUL.
        const std::string words = file_bytes("/proc/" + std::to_string(child) + "/cmdline");
        const std::size_t first = words.find('\0');
        const std::size_t second = first == std::string::npos ? first : words.find('\0', first + 1);
        if (second != std::string::npos && words.compare(second + 1, output.size() + 1, output + '\0') == 0) {
            return child;
        }
    }
    return -1;
}

// An output that goes for good, as a monitor unplugged: its saver ends, the other output's saver
// draws on, the very same process, and /s runs on.
TEST(wayland_unplug, an_output_that_goes_away_ends_its_saver_alone_and_the_others_draw_on) {
    nested_sway_session sway(wayland_user, 800, 600);
    if (sway.unavailable()) GTEST_SKIP() << *sway.unavailable();
    const std::string second = sway.add_output(800, 0, 640, 480, 1);
    process saver = sway.start({VELLOMAR, "/s"}, "saver.log");
    ASSERT_TRUE(wait_for_centred_figure(sway, "WL-1", 800, 600)) << sway.log_text("saver.log");
    ASSERT_TRUE(wait_for_centred_figure(sway, second, 640, 480)) << sway.log_text("saver.log");
    const pid_t supervisor = std::stoi(file_bytes(sway.log_path("saver.log") + ".pid"));
    const pid_t first_child = child_for_output(supervisor, "WL-1");
    const pid_t second_child = child_for_output(supervisor, second);
    ASSERT_GT(first_child, 0);
    ASSERT_GT(second_child, 0);

    sway.unplug(second);
    EXPECT_TRUE(ends(second_child, 60s)) << "the saver of the output that went runs on";
    ASSERT_TRUE(sway.wait_for_frames("WL-1", 3)) << "WL-1 stopped drawing\n" << sway.log_text("saver.log");
    EXPECT_EQ(children_of(supervisor), std::vector<pid_t>{first_child}) << "the other output's saver did not draw on";
    EXPECT_FALSE(wait_for_exit(saver, 0ms)) << "the output's removal ended /s\n" << sway.log_text("saver.log");
    sway.signal("saver.log", SIGTERM);
    const std::optional<int> status = wait_for_exit(saver, 60s);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0);
}

TEST_F(wayland_saver, background_lies_under_windows_on_every_output_and_sigterm_ends_it_with_0) {
    const std::string second = sway->add_output(800, 0, 640, 480, 1);
    saver = sway->start({VELLOMAR, "--background"}, "saver.log");
    const auto first_shot = sway->wait_for_figure("HEADLESS-1");
    const auto second_shot = sway->wait_for_figure(second);
    ASSERT_TRUE(first_shot);
    ASSERT_TRUE(second_shot);
    expect_centred(*first_shot, "HEADLESS-1");
    expect_centred(*second_shot, second);

    // A window mapped over the background on the first output: it shows, the background does not
    // cover it. The window is the saver's own -window, whose picture is a figure of its own.
    process window = sway->start({VELLOMAR, "-window", "-geometry", "200x100"}, "window.log");
    std::optional<picture> covered;
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (!covered && std::chrono::steady_clock::now() < end) {
        // The window floats at the centre of the output: its corner is its own black, where the
        // background's figure lies under it.
        const auto p = sway->shot("HEADLESS-1");
        if (p && shows_figure(*p)) {
            const std::uint8_t* corner = p->at(300 + 2, 250 + 2);
            const std::uint8_t* outside = p->at(300 - 2, 250 - 2);
            if (corner[0] + corner[1] + corner[2] == 0 && outside[0] + outside[1] + outside[2] > 0) covered = p;
        }
    }
    stop(window);
    ASSERT_TRUE(covered) << "no window showed above the background";

    sway->signal("saver.log", SIGTERM);
    const std::optional<int> status = wait_for_exit(saver, 60s);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0);
}

// A -window of 400x200 floats at its own size at the output's centre: at (200, 200) on 800x600.
picture window_part(const picture& whole) {
    picture part;
    part.width = 400;
    part.height = 200;
    for (int y = 200; y < 400; ++y) {
        for (int x = 200; x < 600; ++x) {
            const std::uint8_t* pixel = whole.at(x, y);
            part.rgb.insert(part.rgb.end(), pixel, pixel + 3);
        }
    }
    return part;
}

// Polls until the -window shows the figure.
bool window_shows_figure(const sway_session& sway) {
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < end) {
        const auto whole = sway.shot("HEADLESS-1");
        if (whole && shows_figure(window_part(*whole))) return true;
    }
    return false;
}

// SIGTERM and SIGINT are the usual end of a saver: every mode gives back its surfaces and
// contexts and ends with 0, and so does a child of the supervisor, whose own end of 0 the
// supervisor takes as the saver's. A child killed outright ends the saver with its status, as a
// shell gives it: 128 + 9.
TEST_F(wayland_saver, sigterm_and_sigint_end_every_mode_and_a_child_with_0_and_a_killed_child_with_137) {
    const struct {
        std::vector<std::string> arguments;
        bool to_a_child;
        int signal;
        int status;
    } cases[] = {
        {{"/s"}, false, SIGTERM, 0},
        {{"--background"}, false, SIGTERM, 0},
        {{"-window", "-geometry", "200x100"}, false, SIGTERM, 0},
        {{"/s"}, true, SIGTERM, 0},
        {{"/s"}, false, SIGINT, 0},
        {{"--background"}, false, SIGINT, 0},
        {{"-window", "-geometry", "200x100"}, false, SIGINT, 0},
        {{"/s"}, true, SIGINT, 0},
        {{"/s"}, true, SIGKILL, 137},
    };
    for (const auto& c : cases) {
        const std::string named =
            c.arguments.front() + (c.to_a_child ? "'s child" : "") + " on signal " + std::to_string(c.signal);
        std::vector<std::string> argv = {VELLOMAR};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        saver = sway->start(argv, "saver.log");
        // A small window's figure is too small for the output's picture to show it: it draws.
        const bool drawing = c.arguments.front() == "-window" ? sway->wait_for_frames("HEADLESS-1", 3)
                                                              : sway->wait_for_figure("HEADLESS-1").has_value();
        ASSERT_TRUE(drawing) << named << "\n" << sway->log_text("saver.log");
        if (c.to_a_child) {
            const std::vector<pid_t> children = children_of(supervisor_pid());
            ASSERT_EQ(children.size(), 1u) << named;
            ::kill(children.front(), c.signal);
        } else {
            sway->signal("saver.log", c.signal);
        }
        const std::optional<int> status = wait_for_exit(saver, 60s);
        ASSERT_TRUE(status) << named << " did not end";
        EXPECT_EQ(*status, c.status) << named << "\n" << sway->log_text("saver.log");
    }
}

// A supervisor killed outright, as a crashing idle daemon's session is, ends no child itself: the
// children end with it all the same.
TEST_F(wayland_saver, the_children_end_when_their_supervisor_is_killed) {
    const std::string second = sway->add_output(800, 0, 640, 480, 1);
    saver = sway->start({VELLOMAR, "/s"}, "saver.log");
    ASSERT_TRUE(sway->wait_for_figure("HEADLESS-1"));
    ASSERT_TRUE(sway->wait_for_figure(second));
    const std::vector<pid_t> children = children_of(supervisor_pid());
    ASSERT_EQ(children.size(), 2u);

    sway->signal("saver.log", SIGKILL);
    ASSERT_TRUE(wait_for_exit(saver, 60s));
    for (const pid_t child : children) EXPECT_TRUE(ends(child, 60s)) << "the child " << child << " runs on";
}

TEST_F(wayland_saver, window_is_a_toplevel_with_its_title_and_app_id_and_an_unstretched_figure) {
    saver = sway->start({VELLOMAR, "-window", "-geometry", "400x200"}, "saver.log");
    const auto listed = [](const std::string& tree) {
        return tree.find(R"x("name": "Vellomar (additive)")x") != std::string::npos &&
               tree.find(R"("app_id": "vellomar")") != std::string::npos &&
               tree.find(R"("shell": "xdg_shell")") != std::string::npos;
    };
    std::string tree;
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < end && !listed(tree)) tree = sway->tree();
    ASSERT_TRUE(listed(tree)) << tree;
    std::optional<picture> drawn;
    while (std::chrono::steady_clock::now() < end + 60s && !drawn) {
        const auto whole = sway->shot("HEADLESS-1");
        if (whole && shows_figure(window_part(*whole))) drawn = window_part(*whole);
    }
    ASSERT_TRUE(drawn) << "the window never showed the figure";
    const picture& inside = *drawn;
    expect_centred(inside, "the window");
    // Unstretched: the figure is round, as wide as it is high.
    const figure f = measure_figure(inside);
    int left = 400;
    int right = 0;
    int top = 200;
    int bottom = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 400; ++x) {
            const std::uint8_t* p = inside.at(x, y);
            if (p[0] + p[1] + p[2] > f.brightest / 8) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    EXPECT_NEAR(right - left, bottom - top, 6) << "the figure is stretched";

    ASSERT_EQ(sway->swaymsg({"[app_id=vellomar]", "kill"}).status, 0);
    const std::optional<int> status = wait_for_exit(saver, 60s);
    ASSERT_TRUE(status) << "the close request did not end -window";
    EXPECT_EQ(*status, 0);
}

// On a workspace that is not shown the window gets no frame callbacks; shown again, it must draw
// again: the output's picture keeps changing, where the last buffer alone would stand still.
TEST_F(wayland_saver, window_on_a_workspace_not_shown_draws_again_once_shown) {
    saver = sway->start({VELLOMAR, "-window", "-geometry", "400x200"}, "saver.log");
    ASSERT_TRUE(window_shows_figure(*sway)) << "the window never showed the figure";
    ASSERT_EQ(sway->swaymsg({"[app_id=vellomar]", "move", "container", "to", "workspace", "2"}).status, 0);
    ASSERT_EQ(sway->swaymsg({"workspace", "2"}).status, 0);
    EXPECT_TRUE(sway->wait_for_frames("HEADLESS-1", 2)) << "it did not draw again once shown";
    EXPECT_TRUE(window_shows_figure(*sway));
    ASSERT_EQ(sway->swaymsg({"[app_id=vellomar]", "kill"}).status, 0);
    const std::optional<int> status = wait_for_exit(saver, 60s);
    ASSERT_TRUE(status) << "the close request did not end -window";
    EXPECT_EQ(*status, 0);
}

}  // namespace
}  // namespace e2e
