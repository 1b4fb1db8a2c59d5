#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>

#include "platform/messages.h"
#include "platform/offscreen/offscreen_window.h"
#include "scene/render_frame.h"
#include "scene/saver_proc.h"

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
    ~saver_window_fixture() {
        saver_proc(window, msg::WM_DESTROY, 0, 0);
        offscreen::close_window(window);
    }
    platform::window_handle window;
};

TEST(frame_gl, projection_of_a_full_hd_view) {
    saver_window_fixture saver(1920, 1080);
    const matrices m = read_matrices();
    // gluPerspective puts cot(fovy/2) at [5] and cot(fovy/2)/aspect at [0]. The worked values:
    // a field of view of about 21.8 degrees and an aspect of about 1.78.
    const double fovy = 2 * std::atan(1 / m.projection[5]) * 180 / 3.141592653589793;
    const double aspect = m.projection[5] / m.projection[0];
    EXPECT_NEAR(fovy, 21.8, 0.05);
    EXPECT_NEAR(aspect, 1920.0 / 1080.0, 1e-6);
    // The exact figures: S = sqrt(1920^2 + 2 * 1080^2), D = 3.5 * 1080 - 0.4 S, and the
    // half-angle factor 360 / 3.14159 rather than 360 / pi.
    const double s = std::sqrt(1920.0 * 1920 + 2.0 * 1080 * 1080);
    const double d = 3.5 * 1080 - 0.4 * s;
    const double want_fovy = std::atan(1080 / (2 * d)) * 360 / 3.14159;
    EXPECT_NEAR(fovy, want_fovy, 1e-4);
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
    EXPECT_EQ(current_scene->viewport_width, 64);
    EXPECT_EQ(current_scene->viewport_height, 48);
    EXPECT_EQ(current_scene->image.texture_width, 32);
    saver_proc(window, msg::WM_DESTROY, 0, 0);
    EXPECT_FALSE(offscreen::timer_armed(window));
    offscreen::close_window(window);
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

TEST(frame_gl, tint_coupling) {
    const struct {
        float red, green, blue;
        double want;
    } cases[] = {
        {0.25f, 0.5f, 0.75f, 1.0 / 128},
        {0.6f, 0.3f, 0.6f, 0.0},
        {0.75f, 0.5f, 0.25f, -1.0 / 128},
        {0.0f, 0.0f, 0.0f, 0.0},  // 0/0 adds nothing
        {1.0f, 0.0f, 1.0f, 0.0},
    };
    for (const auto& c : cases) EXPECT_EQ(tint_coupling(c.red, c.green, c.blue), c.want) << c.red << c.green << c.blue;
    EXPECT_EQ(tint_coupling(0.2f, 0.0f, 0.7f), INFINITY);
    EXPECT_EQ(tint_coupling(0.7f, 0.0f, 0.2f), -INFINITY);
}

}  // namespace
