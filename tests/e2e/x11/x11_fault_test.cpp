// vellomar when its surroundings fail: the X server dies under it, XScreenSaver's SIGTERM (and SIGINT), a
// display without GLX, windows that do not exist or go away, a screen smaller than the window
// asked for. Deadlines are the product's; each is asserted with a safety factor of ten, so that a
// loaded machine cannot fail a saver that keeps them, and the measured time is printed.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "support/x11_session.h"

namespace {

using namespace e2e;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr int safety_factor = 10;
constexpr int refused = 255;  // the design's -1

long long ms(steady_clock::duration d) { return std::chrono::duration_cast<milliseconds>(d).count(); }

std::string hex(const std::string& decimal) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%lX", std::stoul(decimal));
    return text;
}

long lines(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

// A client's windows go when the server has seen its connection close, a moment after it ended.
bool root_children_become(const x_server& x, const std::vector<std::string>& expected) {
    for (int tries = 0; tries < 200; ++tries) {
        if (root_children(x) == expected) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

bool no_window_named(const x_server& x, const std::string& name) {
    for (int tries = 0; tries < 200; ++tries) {
        if (windows_named(x, name).empty()) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

// Until the saver ends or the bound passes: its exit status, and the most CPU time it was seen to
// use since the start of the wait.
struct ending {
    std::optional<int> status;
    steady_clock::duration took{};
    milliseconds cpu{0};
};
ending watch_it_end(process& saver, pid_t program, steady_clock::time_point since, milliseconds bound) {
    const std::optional<milliseconds> cpu_before = cpu_time(program);
    ending e;
    while (steady_clock::now() - since < bound) {
        if (const std::optional<milliseconds> now = cpu_time(program); now && cpu_before) e.cpu = *now - *cpu_before;
        e.status = wait_for_exit(saver, 10ms);
        if (e.status) break;
    }
    e.took = steady_clock::now() - since;
    return e;
}

TEST(x11_fault, killing_the_x_server_ends_the_full_screen_saver_within_2_s_with_status_255_without_spinning) {
    constexpr milliseconds deadline{2000};
    x_server x(800, 600);
    process saver = start_saver(x, {"/s"});
    ASSERT_TRUE(wait_for_drawing(x, "root"));
    const pid_t program = program_pid(saver);
    ASSERT_GT(program, 0);

    const steady_clock::time_point killed = steady_clock::now();
    x.kill_server();
    const ending e = watch_it_end(saver, program, killed, deadline * safety_factor);
    std::printf("ended %lld ms after the server was killed, using %lld ms of CPU meanwhile\n", ms(e.took),
                static_cast<long long>(e.cpu.count()));
    ASSERT_TRUE(e.status) << "still running " << ms(e.took) << " ms after the server was killed";
    stop(saver);
    EXPECT_EQ(*e.status, refused);
    // A saver that spins on a dead connection uses a core until the bound; one that ends at once
    // uses a few milliseconds.
    EXPECT_LT(e.cpu, deadline / 4);
}

// SIGTERM and SIGINT are the usual end of a saver: every mode gives back its window and context
// and ends with 0.
TEST(x11_fault, sigterm_and_sigint_end_every_mode_within_half_a_second_with_0) {
    constexpr milliseconds deadline{500};
    x_server x(640, 480);
    foreign_window xscreensaver = open_foreign_window(x, "xscreensaver stand-in", 320, 240);
    ASSERT_FALSE(xscreensaver.id.empty());
    const struct {
        std::vector<std::string> arguments;
        std::vector<std::string> environment;
        std::string window;  // where it draws; empty: its own window
    } modes[] = {
        {{"/s"}, {}, "root"},
        {{"-root"}, {"XSCREENSAVER_WINDOW=" + hex(xscreensaver.id)}, xscreensaver.id},
        {{"-root"}, {}, "root"},
        {{"-window-id", xscreensaver.id}, {}, xscreensaver.id},
        {{"/p", xscreensaver.id}, {}, xscreensaver.id},
        {{"-window", "-geometry", "200x100"}, {}, ""},
    };
    const std::vector<std::string> before = root_children(x);
    for (const int signal : {SIGTERM, SIGINT}) {
        for (const auto& mode : modes) {
            const std::string named = mode.arguments.front() + " on signal " + std::to_string(signal);
            process saver = start_saver(x, mode.arguments, mode.environment);
            std::string window = mode.window;
            if (window.empty()) {
                const std::optional<std::string> own = wait_for_window(x, "Vellomar \\(additive\\)");
                ASSERT_TRUE(own) << named;
                window = *own;
            }
            ASSERT_TRUE(wait_for_drawing(x, window)) << named;
            const pid_t program = program_pid(saver);
            ASSERT_GT(program, 0);
            const steady_clock::time_point sent = steady_clock::now();
            ::kill(program, signal);
            const ending e = watch_it_end(saver, program, sent, deadline * safety_factor);
            std::printf("%s: ended %lld ms after the signal\n", named.c_str(), ms(e.took));
            stop(saver);
            ASSERT_TRUE(e.status) << named << ": still running " << ms(e.took) << " ms after the signal";
            EXPECT_EQ(*e.status, 0) << named;
            // The saver's own windows went with it, the one it was drawn in stays.
            EXPECT_TRUE(root_children_become(x, before)) << named;
        }
    }
    stop(xscreensaver.owner);
}

// Without GLX no window of the saver can be made; the host ends a mode whose window could not be
// made with 0, so the line on stderr is what tells the user.
TEST(x11_fault, a_display_without_glx_ends_each_drawing_mode_with_0_and_one_line_naming_glx) {
    x_server x(640, 480, {}, {"-extension", "GLX"});
    ASSERT_EQ(x.tool({"sh", "-c", "xdpyinfo | grep -c GLX"}).out, "0\n") << "the server still offers GLX";
    foreign_window parent = open_foreign_window(x, "parent", 320, 240);
    ASSERT_FALSE(parent.id.empty());
    const std::vector<std::string> before = root_children(x);
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"/s"}, {"-root"}, {"-window"}, {"-window-id", parent.id}}) {
        const command_result r = run_saver(x, arguments);
        EXPECT_EQ(r.status, 0) << arguments.front() << ": " << r.err;
        EXPECT_EQ(lines(r.err), 1) << arguments.front() << ": " << r.err;
        EXPECT_NE(r.err.find("vellomar: "), std::string::npos) << arguments.front() << ": " << r.err;
        EXPECT_NE(r.err.find("GLX"), std::string::npos) << arguments.front() << ": " << r.err;
        EXPECT_TRUE(root_children_become(x, before)) << arguments.front();
    }
    stop(parent.owner);
}

TEST(x11_fault, a_window_that_does_not_exist_is_refused_with_255_and_one_line_naming_it) {
    x_server x(640, 480);
    foreign_window gone = open_foreign_window(x, "gone", 100, 100);
    ASSERT_FALSE(gone.id.empty());
    stop(gone.owner);
    while (x.tool({"xwininfo", "-id", gone.id}).status == 0) std::this_thread::sleep_for(50ms);

    const std::vector<std::string> before = root_children(x);
    const struct {
        std::vector<std::string> arguments;
        std::vector<std::string> environment;
    } cases[] = {
        {{"-window-id", gone.id}, {}},
        {{"-window-id", hex(gone.id)}, {}},
        {{"-root"}, {"XSCREENSAVER_WINDOW=" + hex(gone.id)}},
        {{"--root"}, {"XSCREENSAVER_WINDOW=" + gone.id}},
    };
    for (const auto& c : cases) {
        const command_result r = run_saver(x, c.arguments, c.environment);
        const std::string name = c.arguments.back() + (c.environment.empty() ? "" : " " + c.environment.front());
        EXPECT_EQ(r.status, refused) << name;
        EXPECT_EQ(lines(r.err), 1) << name << ": " << r.err;
        EXPECT_NE(r.err.find(gone.id), std::string::npos) << name << ": " << r.err;
        EXPECT_EQ(root_children(x), before) << name;
    }
}

// The parent goes at a range of moments from before the saver looks at it to well after its
// window is made; whichever step the end meets, the saver ends by itself without a fault: 255
// when the window was already gone at the start, 0 once it had been taken.
TEST(x11_fault, a_preview_whose_window_is_destroyed_while_it_starts_ends_with_it) {
    x_server x(640, 480);
    for (const milliseconds delay : {0ms, 20ms, 40ms, 60ms, 80ms, 120ms, 160ms, 240ms, 320ms, 480ms, 800ms}) {
        foreign_window parent = open_foreign_window(x, "parent", 320, 240);
        ASSERT_FALSE(parent.id.empty());
        process saver = start_saver(x, {"-window-id", parent.id});
        std::this_thread::sleep_for(delay);
        stop(parent.owner);
        const steady_clock::time_point destroyed = steady_clock::now();
        const std::optional<int> status = wait_for_exit(saver, 60s);
        std::printf("parent destroyed %lld ms after the start: status %s, %lld ms later\n",
                    static_cast<long long>(delay.count()), status ? std::to_string(*status).c_str() : "none",
                    ms(steady_clock::now() - destroyed));
        stop(saver);
        ASSERT_TRUE(status) << "still running, parent destroyed after " << delay.count() << " ms";
        EXPECT_TRUE(*status == 0 || *status == refused)
            << *status << ", parent destroyed after " << delay.count() << " ms";
        EXPECT_TRUE(no_window_named(x, "Preview"));
    }
}

TEST(x11_fault, a_preview_keeps_its_creation_size_when_its_window_is_resized) {
    x_server x(800, 600);
    foreign_window parent = open_foreign_window(x, "parent", 400, 300);
    ASSERT_FALSE(parent.id.empty());
    process saver = start_saver(x, {"-window-id", parent.id});
    ASSERT_TRUE(wait_for_drawing(x, parent.id));
    const std::vector<std::string> previews = windows_named(x, "Preview");
    ASSERT_EQ(previews.size(), 1u);
    const std::optional<geometry> created = window_geometry(x, previews.front());
    ASSERT_TRUE(created);
    EXPECT_EQ(created->width, 400);
    EXPECT_EQ(created->height, 300);

    ASSERT_EQ(x.tool({"xdotool", "windowsize", "--sync", parent.id, "600", "450"}).status, 0);
    const std::optional<geometry> grown = window_geometry(x, parent.id);
    ASSERT_TRUE(grown);
    ASSERT_EQ(grown->width, 600);
    ASSERT_EQ(grown->height, 450);
    // Two frames after the resize reached it, it still draws at the size it had.
    ASSERT_TRUE(wait_for_frames(x, previews.front(), 2));
    const std::optional<geometry> after = window_geometry(x, previews.front());
    ASSERT_TRUE(after);
    EXPECT_EQ(after->width, 400);
    EXPECT_EQ(after->height, 300);
    const std::optional<picture> shown = screenshot(x, previews.front());
    ASSERT_TRUE(shown);
    const figure f = measure_figure(*shown);
    EXPECT_NEAR(f.centre_x, 200, 0.03 * 400);
    EXPECT_NEAR(f.centre_y, 150, 0.03 * 300);
    EXPECT_FALSE(wait_for_exit(saver, 0ms)) << "the resize ended it";

    ASSERT_EQ(x.tool({"xdotool", "windowclose", parent.id}).status, 0);
    const std::optional<int> status = wait_for_exit(saver, 30s);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0);
    stop(parent.owner);
}

// The sizes are fit_to_screen's, worked by hand: the side that overflows most takes the screen's
// length, the other keeps the aspect, rounded down.
TEST(x11_fault, window_on_a_screen_smaller_than_it_asks_for_fits_the_screen) {
    x_server x(640, 480);
    const struct {
        std::vector<std::string> arguments;
        int width;
        int height;
    } cases[] = {
        {{"-window"}, 640, 360},                           // 1280x720 by half
        {{"-window", "-geometry", "2000x500"}, 640, 160},  // by 0.32
        {{"-window", "-geometry", "400x1200"}, 160, 480},  // by 0.4
        {{"-window", "-geometry", "320x200"}, 320, 200},   // fits as it is
    };
    for (const auto& c : cases) {
        const std::string name = c.arguments.back();
        process saver = start_saver(x, c.arguments);
        const auto own = wait_for_window(x, "Vellomar \\(additive\\)");
        ASSERT_TRUE(own) << name;
        const std::optional<geometry> g = window_geometry(x, *own);
        ASSERT_TRUE(g) << name;
        EXPECT_EQ(g->width, c.width) << name;
        EXPECT_EQ(g->height, c.height) << name;
        const std::optional<picture> shown = wait_for_drawing(x, *own);
        ASSERT_TRUE(shown) << name;
        const figure f = measure_figure(*shown);
        EXPECT_NEAR(f.centre_x, c.width / 2.0, 0.03 * c.width) << name;
        EXPECT_NEAR(f.centre_y, c.height / 2.0, 0.03 * c.height) << name;
        ASSERT_EQ(x.tool({"xdotool", "windowclose", *own}).status, 0);
        const std::optional<int> status = wait_for_exit(saver, 30s);
        stop(saver);
        ASSERT_TRUE(status) << name;
        EXPECT_EQ(*status, 0) << name;
        ASSERT_TRUE(no_window_named(x, "Vellomar \\(additive\\)")) << name;
    }
}

}  // namespace
