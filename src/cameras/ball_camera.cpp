#include "cameras/ball_camera.h"

#include <cmath>

#include "common/units.h"
#include "random/normal01.h"

namespace {
// Single-precision constants; the zoom and the gain are widened to double, so the gain is
// 0.004999999888241291.
constexpr float starting_pitch = -89.99f;
constexpr float starting_zoom = 0.1f;
constexpr float forcing_gain = 0.005f;
}  // namespace

ball_camera::ball_camera() : zoom(starting_zoom) {
    pitch = starting_pitch;
    yaw = 0.0f;
}

void ball_camera::update(std::int32_t width, std::int32_t height) {
    force(normal01());
    integrate();
    place_eye(width, height);
}

void ball_camera::force(double draw) { yaw_acceleration = static_cast<double>(forcing_gain) * draw + yaw_acceleration; }

void ball_camera::place_eye(std::int32_t width, std::int32_t height) {
    // 3.5 heights is the distance of the initial look-at's eye from its centre, the target.
    const double r = (0.5 * height + 3.0 * height) * (1.0 - zoom);
    const double p = radians(pitch);
    const double y = radians(yaw);
    eye_x = static_cast<float>(0.5 * width - r * std::cos(p) * std::cos(y));
    eye_y = static_cast<float>(0.5 * height - r * std::cos(p) * std::sin(y));
    eye_z = static_cast<float>(-0.5 * height - r * std::sin(p));
}
