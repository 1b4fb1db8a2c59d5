/*
 * Checks drift_channel, which steps a channel's value, velocity and acceleration in place from one
 * draw, against hand-worked cases: a table of single steps, then exact checks that a zero draw at
 * rest changes nothing and that a clamped value keeps a damped velocity.
 */
#include <gtest/gtest.h>

#include "overlap/colour_drift.h"

namespace {

// One step's starting state and draw, and the state expected after it; name labels each failure.
struct drift_case {
    const char* name;
    float value, velocity, acceleration;
    double draw;
    float want_value, want_velocity, want_acceleration;
};

// Expected values follow from the walk's constants (gain 0.0001, damping 0.9, bound 0.01,
// range 0..1), worked by hand.
const drift_case cases[] = {
    {"at rest with a zero draw stays put", 0.7f, 0.0f, 0.0f, 0.0, 0.7f, 0.0f, 0.0f},
    {"acceleration held at the upper bound", 0.5f, 0.0f, 0.01f, 20.0, 0.51f, 0.01f, 0.01f},
    {"acceleration held at the lower bound", 0.5f, 0.0f, -0.01f, -20.0, 0.49f, -0.01f, -0.01f},
    {"value clamped at 1", 0.99f, 0.02f / 0.9f, 0.0f, 0.0, 1.0f, 0.02f, 0.0f},
    {"value clamped at 0", 0.01f, -0.02f / 0.9f, 0.0f, 0.0, 0.0f, -0.02f, 0.0f},
    {"one unit of noise", 0.5f, 0.0f, 0.0f, 1.0, 0.5001f, 0.0001f, 0.0001f},
};

TEST(colour_drift, steps_match_the_worked_examples) {
    for (const auto& c : cases) {
        float value = c.value, velocity = c.velocity, acceleration = c.acceleration;
        // For "one unit of noise": acceleration 0 + 0.0001 × 1 = 0.0001, velocity 0 × 0.9 + 0.0001
        // = 0.0001, value 0.5 + 0.0001 = 0.5001.
        drift_channel(value, velocity, acceleration, c.draw);
        EXPECT_FLOAT_EQ(acceleration, c.want_acceleration) << c.name;
        EXPECT_FLOAT_EQ(velocity, c.want_velocity) << c.name;
        EXPECT_FLOAT_EQ(value, c.want_value) << c.name;
    }
}

TEST(colour_drift, zero_draw_at_rest_keeps_the_value_exactly) {
    float value = 0.123456f, velocity = 0.0f, acceleration = 0.0f;
    drift_channel(value, velocity, acceleration, 0.0);
    // Exact equality, not within a few ulps.
    EXPECT_EQ(value, 0.123456f);
}

TEST(colour_drift, a_clamped_value_keeps_its_velocity) {
    float value = 1.0f, velocity = 0.05f, acceleration = 0.0f;
    drift_channel(value, velocity, acceleration, 0.0);
    EXPECT_EQ(value, 1.0f);
    // The value stays at 1 while the velocity is damped each step: 0.05 × 0.9 = 0.045, then
    // 0.0405.
    EXPECT_FLOAT_EQ(velocity, 0.045f);
    drift_channel(value, velocity, acceleration, 0.0);
    EXPECT_EQ(value, 1.0f);
    EXPECT_FLOAT_EQ(velocity, 0.0405f);
}

}  // namespace
