/*
 * Checks one integrate step of the camera's yaw: the acceleration is stored clamped to 0.05 either
 * way and added to the velocity, which is held within 1 either way. The new velocity is then added
 * to the yaw, and a yaw beyond 180 either way is moved back by 360 once. Pitch and eye stay as
 * they were.
 */
#include <gtest/gtest.h>

#include <limits>

#include "cameras/ball_camera.h"

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// Acceleration, velocity and yaw before one integrate call, and the values expected after it.
struct integrate_case {
    const char* name;
    double acceleration, velocity;
    float yaw;
    double want_acceleration, want_velocity;
    float want_yaw;
};

// Bounds: acceleration 0.05, velocity 1; the yaw wraps once past -180 or 180.
const integrate_case integrate_cases[] = {
    {"acceleration within the bound is kept", 0.01, 0.5, 20.0f, 0.01, 0.51, 20.51f},
    {"acceleration above the bound is stored at it", 0.07, 0.0, 0.0f, 0.05, 0.05, 0.05f},
    {"acceleration below the bound is stored at it", -0.07, 0.0, 0.0f, -0.05, -0.05, -0.05f},
    {"infinite acceleration", infinity, 0.2, 10.0f, 0.05, 0.25, 10.25f},
    {"negative infinite acceleration", -infinity, 0.2, 10.0f, -0.05, 0.15000000000000002, 10.15f},
    {"velocity held at 1", 0.05, 0.98, 0.0f, 0.05, 1.0, 1.0f},
    {"velocity held at -1", -0.05, -0.98, 0.0f, -0.05, -1.0, -1.0f},
    {"past 180 wraps to the negative side", 0.0, 1.0, 179.5f, 0.0, 1.0, -179.5f},
    {"past -180 wraps to the positive side", 0.0, -1.0, -179.5f, 0.0, -1.0, 179.5f},
    {"exactly 180 is kept", 0.0, 0.5, 179.5f, 0.0, 0.5, 180.0f},
    {"exactly -180 is kept", 0.0, -0.5, -179.5f, 0.0, -0.5, -180.0f},
    {"the yaw is corrected once per tick", 0.0, 0.0, 600.0f, 0.0, 0.0, 240.0f},
};

// Worked: 0.98 + 0.05 = 1.03 is held at 1, and the yaw takes that held velocity, 0 + 1 = 1; 600
// less one 360 leaves 240, still outside the range.
TEST(inertial_camera_gl, integrate_matches_the_worked_examples) {
    for (const auto& c : integrate_cases) {
        ball_camera camera;
        camera.yaw_acceleration = c.acceleration;
        camera.yaw_velocity = c.velocity;
        camera.yaw = c.yaw;
        camera.integrate();
        EXPECT_DOUBLE_EQ(camera.yaw_acceleration, c.want_acceleration) << c.name;
        EXPECT_DOUBLE_EQ(camera.yaw_velocity, c.want_velocity) << c.name;
        EXPECT_FLOAT_EQ(camera.yaw, c.want_yaw) << c.name;
    }
}

// 0.25 is a power of two, so eight steps sum exactly to 2 and the float yaw compares equal.
TEST(inertial_camera_gl, velocity_persists_without_acceleration) {
    ball_camera camera;
    camera.yaw_velocity = 0.25;
    for (int tick = 0; tick < 8; ++tick) camera.integrate();
    EXPECT_EQ(camera.yaw_velocity, 0.25);
    EXPECT_EQ(camera.yaw, 2.0f);
}

TEST(inertial_camera_gl, integrate_leaves_pitch_and_eye_alone) {
    ball_camera camera;
    camera.eye_x = 399.67007f;
    camera.eye_y = -12.5f;
    camera.eye_z = 1590.0f;
    camera.pitch = -89.99f;
    camera.yaw_acceleration = 0.04;
    camera.yaw_velocity = 0.9;
    camera.integrate();
    EXPECT_EQ(camera.eye_x, 399.67007f);
    EXPECT_EQ(camera.eye_y, -12.5f);
    EXPECT_EQ(camera.eye_z, 1590.0f);
    EXPECT_EQ(camera.pitch, -89.99f);
}

}  // namespace
