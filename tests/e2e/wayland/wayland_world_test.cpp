// vellomar /s where the compositor lacks what sway offers: cage, which has no layer shell and
// first configures its full-screen toplevel as 0x0; and sway seen through registry_filter, which
// hides xdg-output (and, in one case, wl_output's own names too), or the layer shell, as GNOME
// has none: then /s is a full-screen toplevel on each of two outputs.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <ostream>
#include <thread>

#include "support/cage_session.h"

namespace e2e {
namespace {

constexpr const char* wayland_user = "vellomar-wl-e2e";

void expect_centred(const picture& p) {
    const figure f = measure_figure(p);
    EXPECT_NEAR(f.centre_x, p.width / 2.0, 6.0);
    EXPECT_NEAR(f.centre_y, p.height / 2.0, 6.0);
}

TEST(wayland_cage, full_screen_takes_the_whole_output_and_ends_with_0_on_sigterm) {
    std::optional<cage_session> cage;
    try {
        cage.emplace(wayland_user, std::vector<std::string>{VELLOMAR, "/s"});
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
    if (cage->unavailable()) GTEST_SKIP() << *cage->unavailable();
    const auto shot = cage->wait_for_figure("HEADLESS-1");
    ASSERT_TRUE(shot) << "no figure under cage; its log:\n" << cage->compositor_log();
    EXPECT_EQ(shot->width, 1280);
    EXPECT_EQ(shot->height, 720);
    expect_centred(*shot);
    cage->signal_program(SIGTERM);
    const std::optional<int> status = cage->program_status();
    ASSERT_TRUE(status) << "SIGTERM did not end /s under cage";
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(cage->compositor_log().find("vellomar:"), std::string::npos) << cage->compositor_log();
}

struct hidden_globals {
    const char* name;
    std::vector<std::string> limits;  // registry_filter's INTERFACE=VERSION
};

void PrintTo(const hidden_globals& c, std::ostream* out) { *out << c.name; }

class wayland_through_registry_filter : public ::testing::TestWithParam<hidden_globals> {};

TEST_P(wayland_through_registry_filter, full_screen_covers_each_output_and_a_key_ends_it) {
    sway_session sway(wayland_user);
    if (sway.unavailable()) GTEST_SKIP() << *sway.unavailable();
    // Scale 2: without xdg-output the size in surface coordinates comes from the mode and scale;
    // a toplevel's buffer is drawn at that scale too.
    const std::string second = sway.add_output(800, 0, 1280, 720, 2);
    std::vector<std::string> filter = {REGISTRY_FILTER, sway.runtime_folder() + "/" + sway.display(),
                                       sway.runtime_folder() + "/filtered", sway.log_path("filter.ready")};
    filter.insert(filter.end(), GetParam().limits.begin(), GetParam().limits.end());
    process proxy = sway.start(filter, "filter.log");
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (!std::filesystem::exists(sway.log_path("filter.ready")) && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(std::filesystem::exists(sway.log_path("filter.ready"))) << sway.log_text("filter.log");

    process saver = sway.start({"env", "WAYLAND_DISPLAY=filtered", VELLOMAR, "/s"}, "saver.log");
    const auto first_shot = sway.wait_for_figure("HEADLESS-1");
    const auto second_shot = sway.wait_for_figure(second);
    ASSERT_TRUE(first_shot) << sway.log_text("saver.log") << sway.log_text("filter.log");
    ASSERT_TRUE(second_shot) << sway.log_text("saver.log");
    expect_centred(*first_shot);
    expect_centred(*second_shot);
    EXPECT_EQ(second_shot->width, 1280);

    const std::optional<int> status = sway.key_until_exit(saver, "a");
    stop(proxy);
    ASSERT_TRUE(status) << "a key did not end /s";
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(sway.log_text("saver.log"), "");
}

INSTANTIATE_TEST_SUITE_P(cases, wayland_through_registry_filter,
                         // wl_output names its outputs from version 4 on; before, only the globals tell them apart.
                         ::testing::Values(hidden_globals{"names_from_wl_output", {"zxdg_output_manager_v1=0"}},
                                           hidden_globals{"names_from_the_globals",
                                                          {"zxdg_output_manager_v1=0", "wl_output=3"}},
                                           hidden_globals{"no_layer_shell", {"zwlr_layer_shell_v1=0"}}),
                         [](const ::testing::TestParamInfo<hidden_globals>& c) { return c.param.name; });

}  // namespace
}  // namespace e2e
