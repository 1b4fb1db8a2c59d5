#include <gtest/gtest.h>

#include "platform/x11/x11_screen_fit.h"

namespace {

using x11::size;

// Worked by hand: the overflowing side takes the screen's length, the other side keeps the
// aspect and is rounded down.
TEST(x11_screen_fit, a_window_larger_than_the_screen_shrinks_to_fit_keeping_its_aspect) {
    const struct {
        size wanted;
        size screen;
        size expected;
    } cases[] = {
        {{1280, 720}, {1920, 1080}, {1280, 720}},  // fits: unchanged
        {{800, 600}, {800, 600}, {800, 600}},      // exactly the screen
        {{1280, 720}, {800, 600}, {800, 450}},     // 0.625 across
        {{1280, 720}, {640, 480}, {640, 360}},     // 0.5
        {{720, 1280}, {800, 600}, {337, 600}},     // 600 / 1280 of 720 = 337.5
        {{801, 600}, {800, 600}, {800, 599}},      // 599.25
        {{800, 601}, {800, 600}, {798, 600}},      // 798.67
        {{2000, 500}, {640, 480}, {640, 160}},     // only the width overflows
        {{1600, 1200}, {640, 480}, {640, 480}},    // both sides at the same scale
        {{32767, 1}, {800, 600}, {800, 1}},        // never below one pixel
        {{1, 32767}, {800, 600}, {1, 600}},       {{32767, 32767}, {1920, 1080}, {1080, 1080}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(x11::fit_to_screen(c.wanted, c.screen), c.expected)
            << c.wanted.width << "x" << c.wanted.height << " on " << c.screen.width << "x" << c.screen.height;
    }
}

}  // namespace
