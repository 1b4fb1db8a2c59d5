#include "scene/render_frame.h"

#include <GL/gl.h>

#include "scene/saver_proc.h"

double tint_coupling(float red, float green, float blue) {
    // Green at 0 with blue equal to red is 0/0; the heading then gets no pull rather than a NaN
    // that would stay in the camera for good.
    if (green == 0.0f && blue == red) return 0.0;
    return (static_cast<double>(blue) - static_cast<double>(red)) / (static_cast<double>(green) * 128);
}

void render_frame() {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_POLYGON_SMOOTH);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glPushMatrix();
    scene& s = *current_scene;
    if (s.viewport_width != 0 && s.viewport_height != 0) {
        s.image.update();
        s.camera.yaw_acceleration = s.camera.yaw_acceleration + tint_coupling(s.image.red, s.image.green, s.image.blue);
        inertial_camera_gl& heading = s.camera;
        heading.update(s.viewport_width, s.viewport_height);
        s.camera.apply();
    }
    s.image.draw();
    glPopMatrix();
}
