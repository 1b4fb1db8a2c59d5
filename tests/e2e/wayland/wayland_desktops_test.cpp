// vellomar on the Wayland desktops people run, one table of worlds (tests/support/desktop_session.h)
// under one table of modes. Each world's compositor is started once: every mode runs on it in
// turn and ends on SIGTERM, and then the compositor is killed under /s.
//
// What is seen: where the world gives screenshots, the figure centred on each output at the
// output's size in pixels. Everywhere, the saver's protocol log (WAYLAND_DEBUG=1): one surface per
// output with its role, buffers of the output's pixels and no others, frames the compositor
// answered, and at a fractional scale the preferred scale the compositor said and the size the
// viewport shows the buffer at.
#include <gtest/gtest.h>

#include <signal.h>

#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <sstream>
#include <thread>
#include <utility>

#include "support/figure.h"
#include "support/gnome_shell_session.h"
#include "support/kwin_session.h"
#include "support/wayland_log.h"
#include "support/weston_session.h"

namespace e2e {
namespace {

using support::measure_figure;
using support::shows_figure;

constexpr const char* wayland_user = "vellomar-wl-e2e";

struct world {
    const char* name;
    std::function<std::unique_ptr<desktop_session>(const std::string& user)> start;
};

void PrintTo(const world& w, std::ostream* out) { *out << w.name; }

template <class session, auto... arguments>
std::unique_ptr<desktop_session> make(const std::string& user) {
    return std::make_unique<session>(user, arguments...);
}

// One line a world, and its name in CMakeLists.txt's list of worlds for its label. KWin gets two
// outputs at scale 1.5: 2880x1620 pixels each.
const world worlds[] = {
    {"weston", make<weston_session>},
    // A lambda rather than make<>: clang 14, which lints the tests, takes no double as a template argument.
    {"kwin",
     [](const std::string& user) -> std::unique_ptr<desktop_session> {
         return std::make_unique<kwin_session>(user, 2, 1920, 1080, 1.5);
     }},
    {"mutter", make<mutter_session>},
    {"gnome_shell", make<gnome_shell_session>},
};

// What the saver's protocol log tells of what it drew.
struct drawn {
    int roles = 0;                                 // surfaces given the mode's role
    std::set<std::pair<int, int>> buffer_sizes;    // of every wl_shm buffer
    int frames = 0;                                // frame callbacks the compositor answered
    std::set<int> preferred_scales;                // in 120ths
    std::set<std::pair<int, int>> viewport_sizes;  // set_destination's
    int saver_lines = 0;                           // the saver's own, "vellomar: ..."
};

// The request that gives a surface its role; for a layer surface, the layer too.
struct role_request {
    std::string object;
    std::string name;
    int layer = -1;
};

drawn read_protocol(const std::string& log, const role_request& role) {
    drawn d;
    support::answered_frames frames;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("vellomar:", 0) == 0) ++d.saver_lines;
        if (const auto a = support::wayland_message(line, "-> " + role.object, role.name)) {
            if (role.layer < 0 || (a->size() > 3 && (*a)[3] == std::to_string(role.layer))) ++d.roles;
        }
        if (const auto size = support::buffer_size(line)) d.buffer_sizes.insert(*size);
        frames.read(line);
        if (const auto a = support::wayland_message(line, "] wp_fractional_scale_v1", "preferred_scale");
            a && a->size() == 1) {
            d.preferred_scales.insert(support::number_in((*a)[0]));
        }
        if (const auto a = support::wayland_message(line, "-> wp_viewport", "set_destination"); a && a->size() == 2) {
            d.viewport_sizes.insert({support::number_in((*a)[0]), support::number_in((*a)[1])});
        }
    }
    d.frames = frames.count();
    return d;
}

struct mode_case {
    const char* mode;
    std::vector<std::string> arguments;
    std::string log;
    // The request that gives each surface its role, as WAYLAND_DEBUG writes it; whether the
    // surfaces cover the outputs, one each, or are one window of this size in surface coordinates.
    role_request role;
    bool covers_outputs;
    int window_width = 0;
    int window_height = 0;
};

// The overlay layer (3), or a full-screen toplevel where there is no layer shell.
role_request role_of_full_screen(const desktop_session& w) {
    return w.offers_layer_shell() ? role_request{"zwlr_layer_shell_v1", "get_layer_surface", 3}
                                  : role_request{"xdg_toplevel", "set_fullscreen"};
}

// Frames in all before a mode counts as shown: more than a first one on each surface.
constexpr int shown_frames = 6;

std::set<std::pair<int, int>> expected_sizes(const desktop_session& w, const mode_case& c) {
    std::set<std::pair<int, int>> sizes;
    for (const desktop_output& o : w.outputs()) {
        if (c.covers_outputs) {
            sizes.insert({o.width, o.height});
        } else {
            // The window is on one output; all of this table's are alike.
            sizes.insert({static_cast<int>(std::lround(c.window_width * o.scale)),
                          static_cast<int>(std::lround(c.window_height * o.scale))});
        }
    }
    return sizes;
}

// Polls the log until the mode has drawn what it should, or the limit has passed.
drawn wait_until_drawn(const desktop_session& w, const mode_case& c, const std::string& log) {
    const int surfaces = c.covers_outputs ? static_cast<int>(w.outputs().size()) : 1;
    const auto end = std::chrono::steady_clock::now() + 180s;
    drawn d;
    while (std::chrono::steady_clock::now() < end) {
        d = read_protocol(w.log_text(log), c.role);
        if (d.roles >= surfaces && d.buffer_sizes.size() >= expected_sizes(w, c).size() && d.frames >= shown_frames)
            break;
        std::this_thread::sleep_for(200ms);
    }
    return d;
}

void expect_figure_on_each_output(const desktop_session& w) {
    for (const desktop_output& o : w.outputs()) {
        std::optional<picture> shot;
        const auto end = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < end && !(shot && shows_figure(*shot))) {
            shot = w.shot(o.name);
            if (!shot) return;  // the world gives no screenshots
            if (!shows_figure(*shot)) std::this_thread::sleep_for(200ms);
        }
        ASSERT_TRUE(shot && shows_figure(*shot)) << "no figure on " << o.name;
        EXPECT_EQ(shot->width, o.width) << o.name;
        EXPECT_EQ(shot->height, o.height) << o.name;
        const support::figure f = measure_figure(*shot);
        EXPECT_NEAR(f.centre_x, o.width / 2.0, 6.0) << o.name;
        EXPECT_NEAR(f.centre_y, o.height / 2.0, 6.0) << o.name;
    }
}

void expect_fractional_scale(const desktop_session& w, const mode_case& c, const drawn& d) {
    for (const desktop_output& o : w.outputs()) {
        if (o.scale == std::floor(o.scale)) continue;
        EXPECT_TRUE(d.preferred_scales.contains(static_cast<int>(std::lround(o.scale * 120))))
            << "the compositor did not say the preferred scale " << o.scale;
        const std::pair<int, int> shown = c.covers_outputs
                                              ? std::pair{static_cast<int>(std::lround(o.width / o.scale)),
                                                          static_cast<int>(std::lround(o.height / o.scale))}
                                              : std::pair{c.window_width, c.window_height};
        EXPECT_EQ(d.viewport_sizes, std::set{shown}) << "the viewport does not show the buffer at the surface's size";
    }
}

class wayland_desktop : public ::testing::TestWithParam<world> {};

TEST_P(wayland_desktop, each_mode_is_shown_and_ends_with_0_on_sigterm_and_a_killed_compositor_ends_it_with_255) {
    std::unique_ptr<desktop_session> w;
    try {
        w = GetParam().start(wayland_user);
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
    if (w->unavailable()) GTEST_SKIP() << *w->unavailable();

    const mode_case modes[] = {
        {"/s", {"/s"}, "full_screen.log", role_of_full_screen(*w), true},
        {"--background", {"--background"}, "background.log", {"zwlr_layer_shell_v1", "get_layer_surface", 0}, true},
        {"-window",
         {"-window", "-geometry", "640x360"},
         "window.log",
         {"xdg_surface", "get_toplevel"},
         false,
         640,
         360},
    };
    for (const mode_case& c : modes) {
        SCOPED_TRACE(c.mode);
        const std::string& log = c.log;
        std::vector<std::string> argv = {"env", "WAYLAND_DEBUG=1", VELLOMAR};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        process saver = w->start(argv, log);

        if (std::string(c.mode) == "--background" && !w->offers_layer_shell()) {
            const std::optional<int> status = wait_for_exit(saver, 60s);
            ASSERT_TRUE(status) << "--background runs on without a layer shell";
            EXPECT_EQ(*status, 255);
            EXPECT_EQ(read_protocol(w->log_text(log), c.role).saver_lines, 1) << w->log_text(log);
            continue;
        }
        const drawn d = wait_until_drawn(*w, c, log);
        EXPECT_EQ(d.roles, c.covers_outputs ? static_cast<int>(w->outputs().size()) : 1);
        EXPECT_EQ(d.buffer_sizes, expected_sizes(*w, c)) << "buffers not of the outputs' pixels";
        EXPECT_GE(d.frames, shown_frames) << "the compositor did not show the frames";
        expect_fractional_scale(*w, c, d);
        if (std::string(c.mode) == "/s") expect_figure_on_each_output(*w);

        w->signal(log, SIGTERM);
        const std::optional<int> status = wait_for_exit(saver, 60s);
        ASSERT_TRUE(status) << "SIGTERM did not end it";
        EXPECT_EQ(*status, 0);
        EXPECT_EQ(read_protocol(w->log_text(log), c.role).saver_lines, 0) << w->log_text(log);
    }

    // Shown first, so that the kill meets a saver that draws.
    const mode_case& full_screen = modes[0];
    process saver = w->start({"env", "WAYLAND_DEBUG=1", VELLOMAR, "/s"}, "killed.log");
    ASSERT_GE(wait_until_drawn(*w, full_screen, "killed.log").frames, shown_frames);
    w->kill_compositor();
    const std::optional<int> status = wait_for_exit(saver, 60s);
    ASSERT_TRUE(status) << "a killed compositor did not end /s";
    EXPECT_EQ(*status, 255);
}

INSTANTIATE_TEST_SUITE_P(worlds, wayland_desktop, ::testing::ValuesIn(worlds),
                         [](const ::testing::TestParamInfo<world>& w) { return std::string(w.param.name); });

}  // namespace
}  // namespace e2e
