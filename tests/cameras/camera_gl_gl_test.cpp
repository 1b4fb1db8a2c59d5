#include <GL/gl.h>
#include <gtest/gtest.h>

#include "cameras/camera_gl.h"
#include "support/offscreen_gl.h"

namespace {

struct apply_case {
    const char* name;
    float eye_x, eye_y, eye_z, pitch, yaw;
    GLdouble modelview[16];  // column by column, as GL returns it
};

// Rows of the rotation: side, up, and the viewing direction reversed; the last column is the
// eye moved by that rotation, negated. Worked by hand from the look-at construction.
const apply_case apply_cases[] = {
    {"level along +x from (10, 20, 30): z is up, -y is to the right",
     10.0f,
     20.0f,
     30.0f,
     0.0f,
     0.0f,
     {0, 0, -1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 20, -30, 10, 1}},
    {"straight down, heading +y: the view of the plain screen",
     400.0f,
     300.0f,
     1590.0f,
     -90.0f,
     90.0f,
     {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -400, -300, -1590, 1}},
    {"straight down, heading +x: the picture turned a quarter",
     0.0f,
     0.0f,
     0.0f,
     -90.0f,
     0.0f,
     {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
};

TEST(camera_gl, apply_replaces_the_modelview_matrix_with_the_look_at) {
    offscreen_gl gl(16, 16);
    for (const auto& c : apply_cases) {
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslated(5.0, 6.0, 7.0);
        glMatrixMode(GL_PROJECTION);

        camera_gl camera;
        camera.eye_x = c.eye_x;
        camera.eye_y = c.eye_y;
        camera.eye_z = c.eye_z;
        camera.pitch = c.pitch;
        camera.yaw = c.yaw;
        camera.apply();

        GLint mode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(mode, GL_MODELVIEW) << c.name;
        GLdouble m[16];
        glGetDoublev(GL_MODELVIEW_MATRIX, m);
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], c.modelview[i], 1e-4) << c.name << ", element " << i;
    }
}

}  // namespace
