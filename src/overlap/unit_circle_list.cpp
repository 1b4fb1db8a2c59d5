#include "overlap/unit_circle_list.h"

#include <GL/gl.h>

#include <cmath>

#include "common/units.h"

namespace {
constexpr int segments = 24;
GLuint list_name = 0;
}  // namespace

std::uint32_t unit_circle_list() {
    // A name of 0 means the list has not been built yet.
    if (list_name != 0) return list_name;
    list_name = glGenLists(1);
    glNewList(list_name, GL_COMPILE);
    glBegin(GL_TRIANGLE_FAN);
    glVertex2f(0.0f, 0.0f);
    for (int i = 0; i < segments; ++i) {
        const double theta = 2 * i * pi / segments;
        glVertex2f(static_cast<float>(std::cos(theta)), static_cast<float>(std::sin(theta)));
    }
    // Repeating the first rim point closes the fan, giving 24 triangles.
    glVertex2f(1.0f, 0.0f);
    glEnd();
    glEndList();
    return list_name;
}
