// vellomar on an Xvfb of its own: the modes and exit codes, the picture on screen, and what
// input does to it, through the same X events a user's devices send (xdotool's XTEST).
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/x11_session.h"

namespace {

using namespace e2e;

constexpr int screen_width = 800;
constexpr int screen_height = 600;
constexpr int refused = 255;  // the design's -1

// The tint starts at 0.7 of full in every channel and drifts by a few hundredths in the seconds
// before a screenshot; the most covered texels are full grey, so they show the tint itself.
constexpr double starting_tint = 0.7 * 255;
constexpr double tint_drift = 0.25 * 255;

class x11_saver : public ::testing::Test {
protected:
    void TearDown() override {
        stop(saver);
        stop(parent.owner);
    }

    // Starts the full-screen saver with the pointer at (200, 200) and waits for its picture.
    void start_full_screen() {
        ASSERT_EQ(x.tool({"xdotool", "mousemove", "200", "200"}).status, 0);
        saver = start_saver(x, {"/s"});
        const auto window = wait_for_window(x, "Screen Saver");
        ASSERT_TRUE(window);
        saver_window = *window;
        ASSERT_TRUE(wait_for_drawing(x, "root"));
    }

    // Input that must not end it: two frames drawn after the input show that the saver handled
    // it, and then it still runs.
    void expect_still_running(process& p, const std::string& window, const std::string& after) {
        ASSERT_TRUE(wait_for_frames(x, window, 2)) << "the picture stopped changing after " << after;
        EXPECT_FALSE(wait_for_exit(p, 0ms)) << "ended after " << after;
    }

    void expect_ends_with_0(process& p, const std::string& after) {
        const std::optional<int> status = wait_for_exit(p, 30s);
        ASSERT_TRUE(status) << "still running after " << after;
        EXPECT_EQ(*status, 0) << after;
    }

    void open_parent(const std::string& title, int width, int height) {
        parent = open_foreign_window(x, title, width, height);
        ASSERT_FALSE(parent.id.empty());
        const std::optional<picture> before = screenshot(x, parent.id);
        ASSERT_TRUE(before);
        ASSERT_LE(measure_figure(*before).brightest, 60) << "the parent starts out black";
    }

    void expect_the_figure(const picture& p, const std::string& where) {
        const figure f = measure_figure(p);
        EXPECT_NEAR(f.centre_x, p.width / 2.0, 0.03 * p.width) << where;
        EXPECT_NEAR(f.centre_y, p.height / 2.0, 0.03 * p.height) << where;
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(f.colour[c], starting_tint, tint_drift) << where << ", channel " << c;
    }

    x_server x{screen_width, screen_height};
    process saver;
    foreign_window parent;
    std::string saver_window;
};

TEST_F(x11_saver, refused_command_lines_exit_255_and_leave_no_window) {
    // A window id that named a window once.
    foreign_window gone = open_foreign_window(x, "gone", 100, 100);
    ASSERT_FALSE(gone.id.empty());
    stop(gone.owner);
    while (x.tool({"xwininfo", "-id", gone.id}).status == 0) std::this_thread::sleep_for(50ms);

    const struct {
        std::vector<std::string> arguments;
        long error_lines;  // the usage line, after what was wrong when it needs saying; 0: silent
    } cases[] = {
        {{"/x"}, 1},      {{"/?"}, 1},      {{"\x80"}, 1},    {{"--help"}, 1},      {{"-window-id", "none"}, 2},
        {{"/p", "0"}, 0}, {{"/p", "x"}, 0}, {{"/p:1234"}, 0}, {{"/p", gone.id}, 0}, {{}, 0},
        {{"/c"}, 0},      {{"/c:1234"}, 0}, {{"/a"}, 0},
    };
    const std::vector<std::string> before = root_children(x);
    for (const auto& c : cases) {
        const std::string name = c.arguments.empty() ? "(empty)" : c.arguments.front();
        const command_result r = run_saver(x, c.arguments);
        EXPECT_EQ(r.status, refused) << name;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), c.error_lines) << name << ": " << r.err;
        if (c.error_lines > 0) {
            EXPECT_NE(r.err.find("usage: vellomar "), std::string::npos) << name << ": " << r.err;
        }
        EXPECT_EQ(root_children(x), before) << name;
    }
}

TEST_F(x11_saver, full_screen_covers_the_screen_with_a_turning_figure_and_a_key_ends_it) {
    start_full_screen();
    const std::optional<geometry> g = window_geometry(x, saver_window);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->x, 0);
    EXPECT_EQ(g->y, 0);
    EXPECT_EQ(g->width, screen_width);
    EXPECT_EQ(g->height, screen_height);
    EXPECT_TRUE(g->viewable);
    EXPECT_TRUE(g->override_redirect);

    const std::optional<picture> first = screenshot(x, "root");
    ASSERT_TRUE(first);
    expect_the_figure(*first, "first screenshot");
    // With the tint taken out, a turn of the camera is all that can change the picture.
    constexpr double turned = 0.003;
    double difference = 0;
    const auto polled_since = std::chrono::steady_clock::now();
    while (difference <= turned && std::chrono::steady_clock::now() - polled_since < 60s) {
        std::this_thread::sleep_for(250ms);
        if (const std::optional<picture> later = screenshot(x, "root")) difference = shape_difference(*first, *later);
    }
    std::printf("the shape differs by %.4f after %lld ms\n", difference,
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - polled_since)
                                           .count()));
    EXPECT_GT(difference, turned) << "the picture does not turn";

    ASSERT_EQ(x.tool({"xdotool", "key", "a"}).status, 0);
    expect_ends_with_0(saver, "a key");
    EXPECT_TRUE(windows_named(x, "Screen Saver").empty());
}

// The Enter that started the saver, still down while it starts: neither the server's repeats of
// it (Xvfb repeats after 660 ms, as `xset q` says) nor its release end the saver; a new press
// does.
TEST_F(x11_saver, a_key_held_from_before_the_start_neither_repeats_nor_ends_it_on_release_and_a_new_press_ends_it) {
    constexpr auto repeat_due = 2 * 660ms;
    ASSERT_EQ(x.tool({"xdotool", "keydown", "Return"}).status, 0);
    const auto held_since = std::chrono::steady_clock::now();
    ASSERT_NO_FATAL_FAILURE(start_full_screen())
        << (wait_for_exit(saver, 0ms) ? "the saver ended with Return held" : "the saver runs but shows nothing");
    // Held until its repeats are long due, and the saver has drawn since.
    while (std::chrono::steady_clock::now() - held_since < repeat_due) ASSERT_TRUE(wait_for_frames(x, "root", 1));
    expect_still_running(saver, "root", "Return held on");
    ASSERT_EQ(x.tool({"xdotool", "keyup", "Return"}).status, 0);
    expect_still_running(saver, "root", "the release of a key held from before the start");
    ASSERT_EQ(x.tool({"xdotool", "key", "Return"}).status, 0);
    expect_ends_with_0(saver, "a new press of Return");
}

TEST_F(x11_saver, movements_add_up_from_where_the_pointer_was_and_close_past_four_pixels) {
    start_full_screen();
    ASSERT_EQ(x.tool({"xdotool", "mousemove", "202", "202"}).status, 0);
    expect_still_running(saver, "root", "2 + 2 pixels");
    ASSERT_EQ(x.tool({"xdotool", "mousemove", "205", "202"}).status, 0);
    expect_ends_with_0(saver, "3 more pixels");
}

TEST_F(x11_saver, buttons_1_to_3_close_it_and_the_wheel_does_not) {
    for (const char* button : {"1", "2", "3"}) {
        start_full_screen();
        ASSERT_EQ(x.tool({"xdotool", "click", button}).status, 0);
        expect_ends_with_0(saver, std::string("button ") + button);
    }
    start_full_screen();
    for (const char* button : {"4", "5"}) {
        ASSERT_EQ(x.tool({"xdotool", "click", button}).status, 0);
        expect_still_running(saver, "root", std::string("button ") + button);
    }
    ASSERT_EQ(x.tool({"xdotool", "key", "Escape"}).status, 0);
    expect_ends_with_0(saver, "a key after the wheel");
}

TEST_F(x11_saver, another_client_taking_the_focus_ends_it_with_0) {
    open_parent("another client", 200, 100);
    start_full_screen();
    ASSERT_EQ(x.tool({"xdotool", "windowfocus", parent.id}).status, 0);
    expect_ends_with_0(saver, "the focus went to another client");
}

// The saver cannot have the pointer while another client holds it; it takes it once that client
// lets go, and the mouse then ends it.
TEST_F(x11_saver, a_pointer_held_by_another_client_at_start_is_taken_once_let_go) {
    const auto another_client_holds = [this] {
        for (int attempt = 0; attempt < 300; ++attempt) {
            if (run({GRAB_POINTER, "try"}, {x.environment()}).status == 1) return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    };
    process holder = spawn({GRAB_POINTER, "hold"}, {x.environment()}, 300s);
    ASSERT_TRUE(another_client_holds()) << "the holder never held the pointer";
    start_full_screen();
    stop(holder);
    EXPECT_TRUE(another_client_holds()) << "the saver never took the pointer";
    ASSERT_EQ(x.tool({"xdotool", "mousemove", "220", "200"}).status, 0);
    expect_ends_with_0(saver, "a movement of 20 pixels");
}

// Figures of the whole process over a few seconds, bounded generously: at 800x600 the saver
// takes about a tenth of a core and its threads wake about 200 times a second (a frame every
// 50 ms, the pacing thread's 50 ms cycle, Mesa's render threads for each frame).
TEST_F(x11_saver, full_screen_takes_well_under_one_core_and_sleeps_between_frames) {
    start_full_screen();
    const pid_t program = program_pid(saver);
    ASSERT_GT(program, 0);
    // Voluntary context switches of all its threads: each time one of them went to sleep.
    const auto wakeups = [program]() -> std::optional<long> {
        long sum = 0;
        std::error_code error;
        for (const auto& task :
             std::filesystem::directory_iterator("/proc/" + std::to_string(program) + "/task", error)) {
            std::ifstream status(task.path() / "status");
            for (std::string line; std::getline(status, line);) {
                if (line.rfind("voluntary_ctxt_switches:", 0) == 0) sum += std::stol(line.substr(line.find(':') + 1));
            }
        }
        if (error) return std::nullopt;
        return sum;
    };
    const std::optional<std::chrono::milliseconds> cpu_before = cpu_time(program);
    const std::optional<long> wakeups_before = wakeups();
    const auto since = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(5s);
    const std::optional<std::chrono::milliseconds> cpu_after = cpu_time(program);
    const std::optional<long> wakeups_after = wakeups();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
    ASSERT_TRUE(cpu_before && cpu_after && wakeups_before && wakeups_after);
    const double cpu_per_second = std::chrono::duration<double>(*cpu_after - *cpu_before).count() / seconds;
    const double wakeups_per_second = static_cast<double>(*wakeups_after - *wakeups_before) / seconds;
    std::printf("over %.1f s: %.3f CPU seconds a second, %.0f wakeups a second\n", seconds, cpu_per_second,
                wakeups_per_second);
    EXPECT_LT(cpu_per_second, 0.75);
    EXPECT_LT(wakeups_per_second, 1500) << "a thread that sleeps in microseconds wakes thousands of times a second";
    ASSERT_EQ(x.tool({"xdotool", "key", "a"}).status, 0);
    expect_ends_with_0(saver, "a key");
}

TEST_F(x11_saver, a_second_full_screen_start_exits_0_and_the_first_runs_on) {
    start_full_screen();
    const command_result second = run_saver(x, {"/s"});
    EXPECT_EQ(second.status, 0);
    expect_still_running(saver, "root", "the second start");
    EXPECT_EQ(windows_named(x, "Screen Saver"), std::vector<std::string>{saver_window});
    ASSERT_EQ(x.tool({"xdotool", "key", "space"}).status, 0);
    expect_ends_with_0(saver, "a key");
}

TEST_F(x11_saver, a_preview_draws_into_the_window_given_ignores_input_and_ends_with_it) {
    open_parent("parent", 400, 300);
    saver = start_saver(x, {"-window-id", parent.id});
    const std::optional<picture> shown = wait_for_drawing(x, parent.id);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->width, 400);
    EXPECT_EQ(shown->height, 300);
    expect_the_figure(*shown, "the preview");

    const auto geometry_of_parent = window_geometry(x, parent.id);
    ASSERT_TRUE(geometry_of_parent);
    const std::string inside_x = std::to_string(geometry_of_parent->x + 200);
    const std::string inside_y = std::to_string(geometry_of_parent->y + 150);
    ASSERT_EQ(x.tool({"xdotool", "mousemove", inside_x, inside_y, "mousemove_relative", "40", "40", "click", "1",
                      "click", "3", "key", "a"})
                  .status,
              0);
    expect_still_running(saver, parent.id, "a movement, two clicks and a key");

    ASSERT_EQ(x.tool({"xdotool", "windowclose", parent.id}).status, 0);
    expect_ends_with_0(saver, "its window was destroyed");
}

TEST_F(x11_saver, root_draws_into_the_window_that_xscreensaver_names) {
    open_parent("xscreensaver stand-in", 320, 240);
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%lX", std::stoul(parent.id));
    saver = start_saver(x, {"--root"}, {std::string("XSCREENSAVER_WINDOW=") + hex});
    const std::optional<picture> shown = wait_for_drawing(x, parent.id);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->width, 320);
    EXPECT_EQ(shown->height, 240);
    expect_the_figure(*shown, "the window named");
    // What XScreenSaver does to end it.
    ::kill(saver.pid, SIGTERM);
    EXPECT_TRUE(wait_for_exit(saver, 30s));
}

TEST_F(x11_saver, root_without_xscreensaver_draws_on_the_root_window) {
    saver = start_saver(x, {"-root"});
    const auto preview = wait_for_window(x, "Preview");
    ASSERT_TRUE(preview);
    const std::optional<geometry> g = window_geometry(x, *preview);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->width, screen_width);
    EXPECT_EQ(g->height, screen_height);
    const std::optional<picture> shown = wait_for_drawing(x, "root");
    ASSERT_TRUE(shown);
    expect_the_figure(*shown, "the root window");
    ::kill(saver.pid, SIGTERM);
    EXPECT_TRUE(wait_for_exit(saver, 30s));
}

// No window manager frames or moves it, and it stays below the other clients' windows, as a
// desktop's background does.
TEST_F(x11_saver, root_without_xscreensaver_is_a_window_no_manager_takes_below_the_others) {
    open_parent("another client", 200, 100);
    saver = start_saver(x, {"-root"});
    const auto preview = wait_for_window(x, "Preview");
    ASSERT_TRUE(preview);
    // Named before it is mapped; mapped, and put below, before its first frame.
    ASSERT_TRUE(wait_for_drawing(x, "root"));
    const std::optional<geometry> g = window_geometry(x, *preview);
    ASSERT_TRUE(g);
    EXPECT_TRUE(g->viewable);
    EXPECT_TRUE(g->override_redirect);
    // xwininfo lists the root's children from the top of the stack down, in hex.
    std::vector<unsigned long> stack;
    for (const std::string& id : root_children(x)) stack.push_back(std::stoul(id, nullptr, 16));
    const auto at = [&stack](const std::string& id) { return std::find(stack.begin(), stack.end(), std::stoul(id)); };
    ASSERT_NE(at(*preview), stack.end());
    ASSERT_NE(at(parent.id), stack.end());
    EXPECT_GT(at(*preview), at(parent.id)) << "the saver's window is above the other client's";
    ::kill(saver.pid, SIGTERM);
    EXPECT_TRUE(wait_for_exit(saver, 30s));
}

TEST_F(x11_saver, window_opens_a_window_of_its_own_that_ends_the_saver_when_destroyed) {
    saver = start_saver(x, {"-window", "-geometry", "320x200"});
    const auto own = wait_for_window(x, "Vellomar \\(additive\\)");
    ASSERT_TRUE(own);
    const std::optional<geometry> g = window_geometry(x, *own);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->width, 320);
    EXPECT_EQ(g->height, 200);
    const std::optional<picture> shown = wait_for_drawing(x, *own);
    ASSERT_TRUE(shown);
    expect_the_figure(*shown, "its own window");
    ASSERT_EQ(x.tool({"xdotool", "windowclose", *own}).status, 0);
    expect_ends_with_0(saver, "its window was destroyed");
}

// Whether the process's main thread is blocked in poll() with no time limit, as the loop waits
// when only input can wake it; one that draws waits at most a frame. Xlib waits so for a reply
// too, but briefly, so the thread must also not have woken between two looks two seconds apart.
bool in_poll_without_limit(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
    long long number = -1;
    std::vector<unsigned long long> arguments(6);
    if (!(file >> number)) return false;
    for (unsigned long long& argument : arguments) file >> std::hex >> argument;
    if (!file) return false;
    constexpr long long poll = 7;
    constexpr long long ppoll = 271;
    return (number == poll && (arguments[2] & 0xFFFFFFFFu) == 0xFFFFFFFFu) || (number == ppoll && arguments[2] == 0);
}

std::string times_blocked(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(file, line)) {
        if (line.starts_with("voluntary_ctxt_switches:")) return line;
    }
    return {};
}

bool sleeps_until_input(pid_t pid) {
    for (int attempt = 0; attempt < 300; ++attempt) {
        const std::string before = times_blocked(pid);
        if (in_poll_without_limit(pid)) {
            std::this_thread::sleep_for(2s);
            if (in_poll_without_limit(pid) && !before.empty() && times_blocked(pid) == before) return true;
        } else {
            std::this_thread::sleep_for(100ms);
        }
    }
    return false;
}

TEST_F(x11_saver, an_unmapped_or_covered_own_window_draws_nothing_and_draws_again_once_seen) {
    saver = start_saver(x, {"-window", "-geometry", "320x200"});
    const auto own = wait_for_window(x, "Vellomar \\(additive\\)");
    ASSERT_TRUE(own);
    ASSERT_TRUE(wait_for_drawing(x, *own));
    const pid_t pid = program_pid(saver);
    ASSERT_GT(pid, 0);

    ASSERT_EQ(x.tool({"xdotool", "windowunmap", "--sync", *own}).status, 0);
    EXPECT_TRUE(sleeps_until_input(pid)) << "it still wakes for its frames while unmapped";

    ASSERT_EQ(x.tool({"xdotool", "windowmap", "--sync", *own}).status, 0);
    EXPECT_TRUE(wait_for_frames(x, *own, 2)) << "it does not draw again once mapped";

    // Covered whole by another window, of a second saver over the screen, it draws nothing either.
    process cover = start_saver(x, {"-window", "-geometry", "320x200"});
    std::string cover_id;
    for (int wait = 0; wait < 600 && cover_id.empty(); ++wait) {
        std::istringstream ids(x.tool({"xdotool", "search", "--name", "Vellomar \\(additive\\)"}).out);
        for (std::string id; ids >> id;) {
            if (id != *own) cover_id = id;
        }
        if (cover_id.empty()) std::this_thread::sleep_for(100ms);
    }
    ASSERT_FALSE(cover_id.empty());
    ASSERT_EQ(x.tool({"xdotool", "windowsize", "--sync", cover_id, "100%", "100%"}).status, 0);
    ASSERT_EQ(x.tool({"xdotool", "windowmove", "--sync", cover_id, "0", "0"}).status, 0);
    EXPECT_TRUE(sleeps_until_input(pid)) << "it still wakes for its frames while covered";

    ::kill(cover.pid, SIGTERM);
    EXPECT_TRUE(wait_for_exit(cover, 30s));
    EXPECT_TRUE(wait_for_frames(x, *own, 2)) << "it does not draw again once uncovered";
    ::kill(saver.pid, SIGTERM);
    EXPECT_TRUE(wait_for_exit(saver, 30s));
}

TEST_F(x11_saver, the_window_managers_close_request_ends_the_own_window_with_0) {
    if (run({"sh", "-c", "command -v openbox"}).status != 0) GTEST_SKIP() << "openbox is not installed";
    process manager = spawn({"openbox"}, {x.environment()}, 300s, "/dev/null", "/dev/null");
    bool managing = false;
    for (int wait = 0; wait < 600 && !managing; ++wait) {
        managing = x.tool({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).out.find("window id") != std::string::npos;
        if (!managing) std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(managing);
    // The window fits the screen, so wherever openbox places it, its middle, where the figure
    // is, shows.
    saver = start_saver(x, {"-window"});
    const auto own = wait_for_window(x, "Vellomar \\(additive\\)");
    ASSERT_TRUE(own);
    // Active only once openbox runs its event loop, after it took its key bindings.
    ASSERT_EQ(x.tool({"xdotool", "windowactivate", "--sync", *own}).status, 0);
    ASSERT_TRUE(wait_for_drawing(x, *own));
    // openbox's own binding for closing the active window.
    ASSERT_EQ(x.tool({"xdotool", "key", "alt+F4"}).status, 0);
    expect_ends_with_0(saver, "the close request");
    stop(manager);
}

}  // namespace
