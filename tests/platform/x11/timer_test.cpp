// The X11 backend's own timers, which need no server: get_message waits for them alone when no
// display is open.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/messages.h"
#include "platform/platform.h"

namespace {

using namespace std::chrono_literals;
using steady = std::chrono::steady_clock;

// Each tick is due a whole period after the one before was delivered, so n ticks take at least
// n periods from the call that set the timer. Load can only make them later: a lower bound that
// cannot fail on a busy machine.
TEST(x11_timer, ticks_come_a_whole_period_apart) {
    constexpr platform::window_handle window = 7;
    constexpr int ticks = 5;
    const steady::time_point set = steady::now();
    platform::set_timer(window, 1, 50);
    for (int tick = 0; tick < ticks; ++tick) {
        platform::message m{};
        ASSERT_TRUE(platform::get_message(m));
        EXPECT_EQ(m.window, window);
        EXPECT_EQ(m.number, msg::WM_TIMER);
        EXPECT_EQ(m.w, 1u);
    }
    EXPECT_GE(steady::now() - set, ticks * 50ms);
    platform::kill_timer(window, 1);
}

}  // namespace
