// vellomar /s where the compositor lacks what sway offers: cage, which has no layer shell and
// first configures its full-screen toplevel as 0x0.
#include <gtest/gtest.h>

#include <signal.h>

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

}  // namespace
}  // namespace e2e
