/*
 * Turns the camera's heading by one tick: the stored acceleration is clamped to ±0.05, the
 * velocity gains it and is clamped to ±1 degree per tick, and the yaw moves by the velocity and is
 * wrapped back towards [-180, 180].
 */
#include "cameras/inertial_camera_gl.h"

#include "common/units.h"

namespace {
constexpr double acceleration_bound = 0.05;
constexpr double velocity_bound = 1.0;
constexpr double wrap_low = -180.0;
constexpr double wrap_high = 180.0;
}  // namespace

void inertial_camera_gl::integrate() {
    // The clamped value is stored back, so forcing that a subclass keeps adding to the
    // acceleration never builds up past the bound.
    yaw_acceleration = clamp(yaw_acceleration, -acceleration_bound, acceleration_bound);
    yaw_velocity = clamp(yaw_acceleration + yaw_velocity, -velocity_bound, velocity_bound);
    yaw = static_cast<float>(yaw_velocity + static_cast<double>(yaw));
    // One step of 360 is enough for a yaw that was in range, since it moves at most 1 degree:
    // 179.5 + 1 = 180.5 becomes -179.5.
    if (yaw < wrap_low) yaw = static_cast<float>(static_cast<double>(yaw) + 360.0);
    if (yaw > wrap_high) yaw = static_cast<float>(static_cast<double>(yaw) - 360.0);
}
