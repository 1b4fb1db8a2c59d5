#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "cameras/ball_camera.h"
#include "overlap/colour_drift.h"
#include "random/normal01.h"
#include "scene/render_frame.h"
#include "support/saved_random_sources.h"

namespace {

struct tint_channel {
    float value = 0.7f;  // the tint's start, from rest
    float velocity = 0.0f;
    float acceleration = 0.0f;
};

// Ten million frames of what moves, without GL: the same drift step, coupling and camera update
// that a frame runs, in its order (red, green, blue, the coupling, then the camera through its
// virtual slot). Each frame must leave every value finite and within its bound; the run must
// also reach every bound, so that the clamps were put to work.
TEST(long_run, ten_million_frames_stay_within_every_bound) {
    const saved_random_sources saved;
    saved_random_sources::seed(20261212);

    constexpr std::int32_t width = 800, height = 600;
    constexpr std::uint32_t frames = 10'000'000;
    tint_channel tint[3];
    ball_camera camera;
    inertial_camera_gl& heading = camera;

    bool tint_at_0 = false, tint_at_1 = false, wrapped = false;
    bool acceleration_at[2] = {}, velocity_at[2] = {};
    float last_yaw = camera.yaw;
    std::uint32_t frame = 1;
    for (; frame <= frames; ++frame) {
        bool sound = true;
        for (tint_channel& c : tint) {
            drift_channel(c.value, c.velocity, c.acceleration, normal01());
            sound = sound && c.value >= 0.0f && c.value <= 1.0f && c.acceleration >= -0.01f &&
                    c.acceleration <= 0.01f && std::isfinite(c.velocity);
            tint_at_0 = tint_at_0 || c.value == 0.0f;
            tint_at_1 = tint_at_1 || c.value == 1.0f;
        }
        camera.yaw_acceleration = camera.yaw_acceleration + tint_coupling(tint[0].value, tint[1].value, tint[2].value);
        heading.update(width, height);
        sound = sound && camera.yaw_acceleration >= -0.05 && camera.yaw_acceleration <= 0.05 &&
                camera.yaw_velocity >= -1.0 && camera.yaw_velocity <= 1.0 && camera.yaw >= -180.0f &&
                camera.yaw <= 180.0f && std::isfinite(camera.eye_x) && std::isfinite(camera.eye_y) &&
                std::isfinite(camera.eye_z);
        if (!sound) break;
        acceleration_at[0] = acceleration_at[0] || camera.yaw_acceleration == -0.05;
        acceleration_at[1] = acceleration_at[1] || camera.yaw_acceleration == 0.05;
        velocity_at[0] = velocity_at[0] || camera.yaw_velocity == -1.0;
        velocity_at[1] = velocity_at[1] || camera.yaw_velocity == 1.0;
        wrapped = wrapped || std::abs(camera.yaw - last_yaw) > 180.0f;
        last_yaw = camera.yaw;
    }

    EXPECT_GT(frame, frames) << "frame " << frame << ": red " << tint[0].value << " " << tint[0].velocity << " "
                             << tint[0].acceleration << ", green " << tint[1].value << " " << tint[1].velocity << " "
                             << tint[1].acceleration << ", blue " << tint[2].value << " " << tint[2].velocity << " "
                             << tint[2].acceleration << "; yaw acceleration " << camera.yaw_acceleration
                             << ", velocity " << camera.yaw_velocity << ", yaw " << camera.yaw << ", eye ("
                             << camera.eye_x << ", " << camera.eye_y << ", " << camera.eye_z << ")";
    EXPECT_TRUE(tint_at_0 && tint_at_1) << "a tint channel reached 0 and one reached 1";
    EXPECT_TRUE(acceleration_at[0] && acceleration_at[1]) << "the yaw acceleration reached -0.05 and 0.05";
    EXPECT_TRUE(velocity_at[0] && velocity_at[1]) << "the yaw velocity reached -1 and 1";
    EXPECT_TRUE(wrapped) << "the yaw went round past 180";
}

}  // namespace
