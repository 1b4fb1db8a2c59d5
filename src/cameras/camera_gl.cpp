#include "cameras/camera_gl.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

#include "common/units.h"

camera_gl::look_at camera_gl::view() const {
    const double p = radians(pitch);
    const double y = radians(yaw);
    const double dx = std::cos(y) * std::cos(p);
    const double dy = std::sin(y) * std::cos(p);
    const double dz = std::sin(p);
    const double ex = eye_x;
    const double ey = eye_y;
    const double ez = eye_z;
    // cos p times the unit up vector in the vertical plane through the direction; gluLookAt
    // normalises it, and even at pitch +-90 its direction stays well defined.
    return {{ex, ey, ez}, {ex + dx, ey + dy, ez + dz}, {-dx * std::sin(p), -dy * std::sin(p), dx * dx + dy * dy}};
}

void camera_gl::apply() const {
    const look_at v = view();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(v.eye[0], v.eye[1], v.eye[2], v.centre[0], v.centre[1], v.centre[2], v.up[0], v.up[1], v.up[2]);
}
