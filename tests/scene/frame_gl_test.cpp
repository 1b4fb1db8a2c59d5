#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/messages.h"
#include "platform/offscreen/offscreen_window.h"
#include "random/normal01.h"
#include "scene/render_frame.h"
#include "scene/saver_proc.h"
#include "support/saved_random_sources.h"

namespace {

struct matrices {
    GLdouble projection[16];
    GLdouble modelview[16];
};

matrices read_matrices() {
    matrices m{};
    glGetDoublev(GL_PROJECTION_MATRIX, m.projection);
    glGetDoublev(GL_MODELVIEW_MATRIX, m.modelview);
    return m;
}

// A saver window on the offscreen backend, created and destroyed through saver_proc.
struct saver_window_fixture {
    explicit saver_window_fixture(std::int32_t width, std::int32_t height)
        : window(offscreen::open_window(width, height)) {
        saver_proc(window, msg::WM_CREATE, 0, 0);
    }
    // The saver keeps its scene for the rest of the process, which has one window. A test that
    // makes another gives the scene back first, while its GL context is still current.
    saver_window_fixture(const saver_window_fixture&) = delete;
    saver_window_fixture& operator=(const saver_window_fixture&) = delete;
    ~saver_window_fixture() {
        delete current_scene;
        current_scene = nullptr;
        saver_proc(window, msg::WM_DESTROY, 0, 0);
        offscreen::close_window(window);
    }
    platform::window_handle window;
};

// gluPerspective puts cot(fovy / 2) at [5], cot(fovy / 2) / aspect at [0], -(far + near) /
// (far - near) at [10], -1 at [11] and -2 far near / (far - near) at [14]. The figures are worked
// by hand in double precision (python3): S = sqrt(W^2 + 2 H^2), D = 3.5 H - 0.4 S, fovy =
// atan(H / 2D) x 360 / 3.14159 degrees, its half in radians with pi, and aspect = 1 / r with
// r = H / W in single precision:
//   1920 x 1080: S = 2453.405796, D = 2798.637682, fovy = 21.84215508, cot = 5.182657888,
//                r = 0.5625, [0] = 2.915245062;
//   152 x 112:   S = 219.5267637, D = 304.1892945, fovy = 20.86226324, cot = 5.431946996,
//                r = 0.73684210 (as float), [0] = 4.002487209.
// GL keeps the matrix in single precision (within 4.8e-7 here). With 360 / pi instead of
// 360 / 3.14159 the entries move by 2.5e-6 to 4.7e-6, so a tolerance of 1e-6 tells them apart.
TEST(frame_gl, projection_matches_the_worked_figures) {
    const struct {
        std::int32_t width, height;
        double fovy_about, aspect_about;
        double cot_over_aspect, cot;
    } cases[] = {
        {1920, 1080, 21.8, 1.78, 2.915245062, 5.182657888},
        {152, 112, 20.9, 1.36, 4.002487209, 5.431946996},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        saver_window_fixture saver(c.width, c.height);
        const matrices m = read_matrices();
        EXPECT_NEAR(2 * std::atan(1 / m.projection[5]) * 180 / 3.141592653589793, c.fovy_about, 0.05);
        EXPECT_NEAR(m.projection[5] / m.projection[0], c.aspect_about, 0.005);
        EXPECT_NEAR(m.projection[0], c.cot_over_aspect, 1e-6);
        EXPECT_NEAR(m.projection[5], c.cot, 1e-6);
        // far 10^7, near 1: -(10^7 + 1) / (10^7 - 1) and -2 x 10^7 / (10^7 - 1), both -1.0000002
        // and -2.0000002 to 8 digits; single precision holds them to 2.4e-7.
        EXPECT_NEAR(m.projection[10], -1.0000002, 3e-7);
        EXPECT_EQ(m.projection[11], -1.0);
        EXPECT_NEAR(m.projection[14], -2.0000002, 3e-7);
        for (const int zero : {1, 2, 3, 4, 6, 7, 8, 9, 12, 13, 15}) EXPECT_EQ(m.projection[zero], 0.0) << zero;
    }
}

TEST(frame_gl, frames_leave_the_creation_look_at_between_them) {
    saver_window_fixture saver(320, 200);
    const matrices before = read_matrices();
    // The creation look-at: eye (160, 100, 600) looking down -z at (160, 100, -100), y up, so
    // the matrix only shifts by the eye.
    const double want[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -160, -100, -600, 1};
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(before.modelview[i], want[i], 1e-9) << i;

    saver_proc(saver.window, msg::WM_TIMER, 1, 0);
    saver_proc(saver.window, msg::WM_TIMER, 7, 0);
    const matrices after = read_matrices();
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(after.modelview[i], before.modelview[i]) << i;
        EXPECT_EQ(after.projection[i], before.projection[i]) << i;
    }
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    EXPECT_EQ(offscreen::presented_frames(saver.window), 2) << "every timer message presents a frame";
}

TEST(frame_gl, creation_arms_the_timer_and_destruction_kills_it) {
    const platform::window_handle window = offscreen::open_window(64, 48);
    saver_proc(window, msg::WM_CREATE, 0, 0);
    EXPECT_TRUE(offscreen::timer_armed(window));
    EXPECT_EQ(offscreen::timer_period(window), 50u) << "one frame every 50 ms";
    EXPECT_EQ(current_scene->viewport_width, 64);
    EXPECT_EQ(current_scene->viewport_height, 48);
    EXPECT_EQ(current_scene->image.texture_width, 32);
    saver_proc(window, msg::WM_DESTROY, 0, 0);
    EXPECT_FALSE(offscreen::timer_armed(window));
    offscreen::close_window(window);
}

// The saver makes its circle's display list once per process; the capture tool and these tests
// may open window after window, and each one's first frame counts the circles.
TEST(frame_gl, a_window_opened_after_another_counts_the_circles_too) {
    for (int opened = 1; opened <= 2; ++opened) {
        saver_window_fixture saver(64, 64);
        saver_proc(saver.window, msg::WM_TIMER, 1, 0);
        const std::vector<std::int32_t>& counts = current_scene->image.counts;
        EXPECT_GT(*std::max_element(counts.begin(), counts.end()), 0) << "window " << opened;
    }
}

TEST(frame_gl, a_view_without_width_skips_the_image_and_the_camera) {
    saver_window_fixture saver(0, 100);
    ASSERT_NE(current_scene, nullptr);
    EXPECT_TRUE(offscreen::timer_armed(saver.window));
    const float yaw = current_scene->camera.yaw;
    const float red = current_scene->image.red;
    saver_proc(saver.window, msg::WM_TIMER, 1, 0);
    saver_proc(saver.window, msg::WM_TIMER, 1, 0);
    EXPECT_TRUE(current_scene->image.need_render);
    EXPECT_EQ(current_scene->camera.yaw, yaw);
    EXPECT_EQ(current_scene->camera.eye_z, 0.0f) << "the eye is never placed";
    EXPECT_EQ(current_scene->image.red, red);
}

// A pixel of the window's buffer (bottom row first): red, green, blue.
std::vector<int> pixel(platform::window_handle window, std::int32_t width, std::int32_t x, std::int32_t y) {
    const std::uint8_t* p = &offscreen::window_pixels(window)[(static_cast<std::size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2]};
}

// The tick that normalises draws the square first and uploads the new image after it, so its
// frame still shows the texture as it was and the image shows from the next frame on. The
// texture is made white beforehand, so that "as it was" is known: the whole square in the tint.
// At 128 x 128 the view shows the square from about 3.6 to 124.4 pixels each way; the window's
// corners fall about 85 pixels from the centre, beyond the figure (0.44 x 128 = 56), so the
// image leaves them black.
TEST(frame_gl, a_new_image_shows_from_the_frame_after_the_one_that_normalised) {
    constexpr std::int32_t side = 128;
    saver_window_fixture saver(side, side);
    circles& image = current_scene->image;
    ASSERT_EQ(image.texture_width, side);
    const std::vector<circles::texel> white(static_cast<std::size_t>(side) * side, circles::texel{255, 255, 255, 255});
    glBindTexture(GL_TEXTURE_2D, image.texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, side, side, GL_RGBA, GL_UNSIGNED_BYTE, white.data());

    const std::int32_t corners[4][2] = {{1, 1}, {side - 2, 1}, {1, side - 2}, {side - 2, side - 2}};
    saver_proc(saver.window, msg::WM_TIMER, 1, 0);
    ASSERT_TRUE(image.need_normalise) << "the first tick only renders and reads back";
    saver_proc(saver.window, msg::WM_TIMER, 1, 0);
    ASSERT_FALSE(image.need_normalise);
    ASSERT_FALSE(image.texture_dirty) << "the frame that normalised uploaded the image";
    // The tint is 0.7 give or take 0.0026 after two steps from rest: 178.5 of 255, within 3.
    for (const auto& c : corners) {
        for (const int v : pixel(saver.window, side, c[0], c[1])) {
            EXPECT_NEAR(v, 178.5, 3) << "corner (" << c[0] << ", " << c[1] << ") shows the white texture";
        }
    }
    const std::vector<int> middle = pixel(saver.window, side, side / 2, side / 2);
    EXPECT_NEAR(middle[0], 178.5, 3) << "the middle shows the white texture too";

    saver_proc(saver.window, msg::WM_TIMER, 1, 0);
    for (const auto& c : corners) {
        EXPECT_EQ(pixel(saver.window, side, c[0], c[1]), (std::vector<int>{0, 0, 0}))
            << "corner (" << c[0] << ", " << c[1] << ") shows the image, black beyond the figure";
    }
    int brightest = 0;
    for (std::int32_t y = 0; y < side; ++y) {
        for (std::int32_t x = 0; x < side; ++x) brightest = std::max(brightest, pixel(saver.window, side, x, y)[0]);
    }
    EXPECT_GT(brightest, 150) << "the figure shows";
}

// The expected frames, worked from the design over the standard library's mt19937: normal values
// from Box-Muller pairs (cosine half first), three drift steps (red, green, blue), the coupling
// (blue - red) / (green x 128) added to the yaw acceleration, then one draw for the camera's
// forcing, the clamps and the turn (two frames turn the yaw far less than the 180 of a wrap).
struct reference_frames {
    explicit reference_frames(std::uint32_t seed) : engine(seed) {}

    double normal() {
        if (!pair_ready) {
            u1 = static_cast<double>(engine()) / 4294967296.0;
            radius = std::sqrt(-2.0 * std::log(1.0 - static_cast<double>(engine()) / 4294967296.0));
            pair_ready = true;
            return std::cos(6.283185307179586 * u1) * radius;
        }
        pair_ready = false;
        return std::sin(6.283185307179586 * u1) * radius;
    }

    static double bounded(double v, double bound) { return v > bound ? bound : v < -bound ? -bound : v; }

    void frame() {
        for (int c = 0; c < 3; ++c) {
            const double n = normal();
            acceleration[c] = static_cast<float>(bounded(0.0001 * n + 0.9 * acceleration[c], 0.01));
            velocity[c] = static_cast<float>(acceleration[c] + 0.9 * velocity[c]);
            const double v = static_cast<double>(tint[c]) + velocity[c];
            tint[c] = static_cast<float>(v > 1 ? 1 : v < 0 ? 0 : v);
        }
        yaw_acceleration += (static_cast<double>(tint[2]) - tint[0]) / (static_cast<double>(tint[1]) * 128);
        yaw_acceleration = bounded(0.004999999888241291 * normal() + yaw_acceleration, 0.05);
        yaw_velocity = bounded(yaw_acceleration + yaw_velocity, 1.0);
        yaw = static_cast<float>(yaw_velocity + yaw);
    }

    std::mt19937 engine;
    double u1 = 0, radius = 0;
    bool pair_ready = false;
    float tint[3] = {0.7f, 0.7f, 0.7f};
    float velocity[3] = {};
    float acceleration[3] = {};
    double yaw_acceleration = 0, yaw_velocity = 0;
    float yaw = 0;
};

TEST(frame_gl, a_frame_draws_red_green_blue_then_the_camera_with_the_coupling_between) {
    const saved_random_sources saved;
    constexpr std::uint32_t seed = 4711;
    saved_random_sources::seed(seed);
    reference_frames want(seed);
    {
        saver_window_fixture saver(64, 48);
        for (int frame = 1; frame <= 2; ++frame) {
            SCOPED_TRACE("frame " + std::to_string(frame));
            want.frame();
            saver_proc(saver.window, msg::WM_TIMER, 1, 0);
            const scene& s = *current_scene;
            EXPECT_FLOAT_EQ(s.image.red, want.tint[0]);
            EXPECT_FLOAT_EQ(s.image.green, want.tint[1]);
            EXPECT_FLOAT_EQ(s.image.blue, want.tint[2]);
            EXPECT_FLOAT_EQ(s.image.red_velocity, want.velocity[0]);
            EXPECT_FLOAT_EQ(s.image.blue_acceleration, want.acceleration[2]);
            EXPECT_DOUBLE_EQ(s.camera.yaw_acceleration, want.yaw_acceleration);
            EXPECT_DOUBLE_EQ(s.camera.yaw_velocity, want.yaw_velocity);
            EXPECT_FLOAT_EQ(s.camera.yaw, want.yaw);
        }
    }
}

TEST(frame_gl, tint_coupling) {
    const struct {
        float red, green, blue;
        double want;
    } cases[] = {
        {0.25f, 0.5f, 0.75f, 1.0 / 128},  {0.6f, 0.3f, 0.6f, 0.0},
        {0.75f, 0.5f, 0.25f, -1.0 / 128}, {0.0f, 0.0f, 0.0f, 0.0},  // 0/0 adds nothing
        {1.0f, 0.0f, 1.0f, 0.0},
    };
    for (const auto& c : cases) EXPECT_EQ(tint_coupling(c.red, c.green, c.blue), c.want) << c.red << c.green << c.blue;
    EXPECT_EQ(tint_coupling(0.2f, 0.0f, 0.7f), INFINITY);
    EXPECT_EQ(tint_coupling(0.7f, 0.0f, 0.2f), -INFINITY);
}

}  // namespace
