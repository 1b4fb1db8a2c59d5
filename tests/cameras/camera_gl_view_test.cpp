/*
 * Checks camera_gl's degree-to-radian conversion and the look-at vectors that view returns from
 * the eye, pitch and yaw: exact values for a level camera, the unit direction and normalised up
 * for chosen angles, and rules that hold over a grid of angles including straight up and straight
 * down.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "cameras/camera_gl.h"
#include "common/units.h"

namespace {

double length(const double v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

TEST(camera_gl, radians_multiply_by_pi_before_dividing_by_180) {
    // Exact doubles of degrees x 3.141592653589793 / 180; dividing pi by 180 first gives
    // 3.1328660073298216 and -3.1066860685499065 for the last two.
    const struct {
        float degrees;
        double radians;
    } cases[] = {{90.0f, 1.5707963267948966},
                 {-89.99f, -1.570621756585442},
                 {179.5f, 3.132866007329821},
                 {-178.0f, -3.106686068549907}};
    for (const auto& c : cases) EXPECT_EQ(radians(c.degrees), c.radians) << c.degrees;
}

// With the angles as constructed, the camera looks along +x with +z up; the comparisons are exact,
// so the centre must be the eye plus exactly one unit.
TEST(camera_gl, level_along_x_looks_one_unit_ahead_with_z_up) {
    camera_gl camera;
    camera.eye_x = 1.5f;
    camera.eye_y = -2.0f;
    camera.eye_z = 3.0f;
    const camera_gl::look_at v = camera.view();
    const double eye[3] = {1.5, -2.0, 3.0}, centre[3] = {2.5, -2.0, 3.0}, up[3] = {0.0, 0.0, 1.0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(v.eye[i], eye[i]) << i;
        EXPECT_EQ(v.centre[i], centre[i]) << i;
        EXPECT_EQ(v.up[i], up[i]) << i;
    }
}

struct view_case {
    const char* name;
    float pitch, yaw;
    double direction[3];
    double unit_up[3];  // gluLookAt normalises the up vector it is given
};

// Each row fits direction (cos p cos y, cos p sin y, sin p) and up (-sin p cos y, -sin p sin y,
// cos p): raised 45 at heading 45 gives 0.7071 x 0.7071 = 0.5 in x and y, and 0.7071 in z.
const view_case view_cases[] = {
    {"level along +y", 0.0f, 90.0f, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}},
    {"level along -x", 0.0f, 180.0f, {-1.0, 0.0, 0.0}, {0.0, 0.0, 1.0}},
    {"raised 45, heading 45", 45.0f, 45.0f, {0.5, 0.5, 0.7071067811865476}, {-0.5, -0.5, 0.7071067811865476}},
    {"lowered 30, heading -90", -30.0f, -90.0f, {0.0, -0.8660254037844386, -0.5}, {0.0, -0.5, 0.8660254037844386}},
    // Straight down, the top of the view shows the heading (cos 30, sin 30); straight up, its
    // opposite.
    {"straight down, heading 30", -90.0f, 30.0f, {0.0, 0.0, -1.0}, {0.8660254037844386, 0.5, 0.0}},
    {"straight up, heading 30", 90.0f, 30.0f, {0.0, 0.0, 1.0}, {-0.8660254037844386, -0.5, 0.0}},
    {"straight down, heading 180", -90.0f, 180.0f, {0.0, 0.0, -1.0}, {-1.0, 0.0, 0.0}},
};

TEST(camera_gl, view_follows_the_angles) {
    for (const auto& c : view_cases) {
        camera_gl camera;
        camera.eye_x = 400.0f;
        camera.eye_y = 300.0f;
        camera.eye_z = 1590.0f;
        camera.pitch = c.pitch;
        camera.yaw = c.yaw;
        const camera_gl::look_at v = camera.view();
        // Up is divided by its length, so only its direction is checked; its length may be
        // anything but zero.
        const double up_length = length(v.up);
        EXPECT_EQ(v.eye[0], 400.0) << c.name;
        EXPECT_EQ(v.eye[1], 300.0) << c.name;
        EXPECT_EQ(v.eye[2], 1590.0) << c.name;
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(v.centre[i] - v.eye[i], c.direction[i], 1e-12) << c.name << ", axis " << i;
            EXPECT_NEAR(v.up[i] / up_length, c.unit_up[i], 1e-12) << c.name << ", axis " << i;
        }
    }
}

// The eye is left as constructed, and the test takes centre itself as the view direction. At pitch
// 90 or -90 the horizontal part of the direction is zero, yet up must still be non-zero, square to
// the direction, and never point below the horizontal plane.
TEST(camera_gl, centre_is_one_unit_away_and_up_is_square_to_the_view) {
    for (const float pitch : {-90.0f, -89.99f, -45.0f, -0.5f, 0.0f, 30.0f, 89.99f, 90.0f}) {
        for (const float yaw : {-180.0f, -90.0f, -12.25f, 0.0f, 0.005f, 45.0f, 179.5f, 180.0f}) {
            camera_gl camera;
            camera.pitch = pitch;
            camera.yaw = yaw;
            const camera_gl::look_at v = camera.view();
            EXPECT_NEAR(length(v.centre), 1.0, 1e-15) << pitch << " " << yaw;
            const double dot = v.centre[0] * v.up[0] + v.centre[1] * v.up[1] + v.centre[2] * v.up[2];
            EXPECT_NEAR(dot, 0.0, 1e-15) << pitch << " " << yaw;
            EXPECT_GE(v.up[2], 0.0) << pitch << " " << yaw;
            EXPECT_GT(length(v.up), 0.0) << pitch << " " << yaw;
        }
    }
}

}  // namespace
