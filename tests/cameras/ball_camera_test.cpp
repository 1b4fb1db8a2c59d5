#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "cameras/ball_camera.h"
#include "random/normal01.h"
#include "support/saved_random_sources.h"

namespace {

// The forcing gain, 0.005 as a float widened to double.
constexpr double gain = 0.004999999888241291;

// ball_camera::update draws from the process's generator; each test puts it back as it was.
class ball_camera_test : public testing::Test {
protected:
    // Makes the next draw of normal01 the sine half of a cached pair: sin(2 pi u1) x radius.
    static void next_draw_is(double u1, double radius) {
        normal01.u1 = u1;
        normal01.radius = radius;
        normal01.pair_ready = true;
    }

    saved_random_sources saved;
};

TEST_F(ball_camera_test, starting_values) {
    const ball_camera camera;
    EXPECT_EQ(static_cast<double>(camera.pitch), -89.98999786376953);
    EXPECT_EQ(camera.yaw, 0.0f);
    EXPECT_EQ(camera.zoom, 0.10000000149011612);
    EXPECT_EQ(camera.yaw_acceleration, 0.0);
    EXPECT_EQ(camera.yaw_velocity, 0.0);
}

// 800 x 600: R = 3.5 x 600 x (1 - zoom) = 1889.9999968707561, and R cos(89.99...) = 0.3299377.
TEST_F(ball_camera_test, a_zero_draw_keeps_the_heading_and_puts_the_eye_above_the_target) {
    ball_camera camera;
    next_draw_is(0.0, 1.0);
    camera.update(800, 600);
    EXPECT_FALSE(normal01.pair_ready);
    EXPECT_EQ(camera.yaw_acceleration, 0.0);
    EXPECT_EQ(camera.yaw_velocity, 0.0);
    EXPECT_EQ(camera.yaw, 0.0f);
    EXPECT_EQ(camera.eye_y, 300.0f);
    EXPECT_FLOAT_EQ(camera.eye_x, 399.67006f);
    EXPECT_FLOAT_EQ(camera.eye_z, 1590.0f);  // 2.65 x 600
}

TEST_F(ball_camera_test, a_unit_draw_turns_the_heading_by_the_gain) {
    ball_camera camera;
    next_draw_is(0.25, 1.0);  // sin(pi / 2) x 1
    camera.update(800, 600);
    EXPECT_EQ(camera.yaw_acceleration, gain);
    EXPECT_EQ(camera.yaw_velocity, gain);
    EXPECT_EQ(camera.yaw, 0.005f);
    EXPECT_LT(camera.eye_y, 300.0f);
    EXPECT_FLOAT_EQ(camera.eye_y, 299.99997f);
    EXPECT_FLOAT_EQ(camera.eye_x, 399.67006f);
    EXPECT_FLOAT_EQ(camera.eye_z, 1590.0f);
}

TEST_F(ball_camera_test, each_update_draws_exactly_one_value) {
    saved_random_sources::seed(31337);
    std::mt19937 outputs(31337);
    const double u1 = static_cast<double>(outputs()) / 4294967296.0;
    const double u2 = static_cast<double>(outputs()) / 4294967296.0;
    const std::uint32_t third_output = outputs();
    const double radius = std::sqrt(-2.0 * std::log(1.0 - u2));
    const double cosine_half = std::cos(6.283185307179586 * u1) * radius;
    const double sine_half = std::sin(6.283185307179586 * u1) * radius;

    ball_camera camera;
    camera.update(800, 600);
    EXPECT_DOUBLE_EQ(camera.yaw_acceleration, gain * cosine_half);
    EXPECT_TRUE(normal01.pair_ready);

    camera.update(800, 600);
    EXPECT_DOUBLE_EQ(camera.yaw_acceleration, gain * cosine_half + gain * sine_half);
    EXPECT_FALSE(normal01.pair_ready);
    mersenne_twister probe = random_engine;
    EXPECT_EQ(probe.next_u32(), third_output);
}

TEST_F(ball_camera_test, the_eye_stays_on_the_ball_and_looks_at_the_target) {
    // The target is half a view height below the centre of the image.
    const double target[3] = {400.0, 300.0, -300.0};
    const double r = 1889.9999968707561;
    for (const float yaw : {-180.0f, -135.0f, -33.3f, 0.0f, 0.005f, 45.0f, 90.0f, 179.5f}) {
        ball_camera camera;
        camera.yaw = yaw;
        camera.place_eye(800, 600);
        const camera_gl::look_at v = camera.view();
        double distance_squared = 0.0;
        for (int i = 0; i < 3; ++i) {
            const double to_target = target[i] - v.eye[i];
            distance_squared += to_target * to_target;
            // The eye's float coordinates round to about 1e-4 of a pixel.
            EXPECT_NEAR(v.eye[i] + r * (v.centre[i] - v.eye[i]), target[i], 1e-3) << yaw << ", axis " << i;
        }
        EXPECT_NEAR(std::sqrt(distance_squared), r, 1e-3) << yaw;
    }
}

TEST_F(ball_camera_test, the_width_moves_only_eye_x) {
    ball_camera camera;
    camera.yaw = 61.0f;
    camera.place_eye(800, 600);
    const ball_camera narrow = camera;
    camera.place_eye(1000, 600);
    EXPECT_NEAR(camera.eye_x - narrow.eye_x, 100.0f, 1e-4f);
    EXPECT_EQ(camera.eye_y, narrow.eye_y);
    EXPECT_EQ(camera.eye_z, narrow.eye_z);
}

}  // namespace
