/*
 * Moves the tint a step on every update: circles::drift runs drift_channel for red, green and
 * blue, each with its own draw from normal01.
 */
#include "overlap/colour_drift.h"

#include "common/units.h"
#include "overlap/circles.h"
#include "random/normal01.h"

namespace {
constexpr double noise_gain = 0.0001;
constexpr double damping = 0.9;
constexpr double acceleration_bound = 0.01;
}  // namespace

void drift_channel(float& value, float& velocity, float& acceleration, double draw) {
    // Acceleration gets 0.0001 per unit of draw plus 0.9 of its old value, held within ±0.01, so
    // velocity stays within ±0.1. Example: draw 1, all at rest, value 0.7 gives acceleration
    // 0.0001, velocity 0.0001 and value 0.7001.
    acceleration = static_cast<float>(clamp(noise_gain * draw + damping * static_cast<double>(acceleration),
                                            -acceleration_bound, acceleration_bound));
    velocity = static_cast<float>(static_cast<double>(acceleration) + damping * static_cast<double>(velocity));
    value = static_cast<float>(clamp(static_cast<double>(value) + static_cast<double>(velocity), 0.0, 1.0));
}

void circles::drift() {
    drift_channel(red, red_velocity, red_acceleration, normal01());
    drift_channel(green, green_velocity, green_acceleration, normal01());
    drift_channel(blue, blue_velocity, blue_acceleration, normal01());
}
