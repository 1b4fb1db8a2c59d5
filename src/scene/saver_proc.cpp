/*
 * Window procedure for the saver and the GL setup it needs. Creation reads the client size into
 * process globals, makes a GL context current on the window's device context, allocates the scene,
 * sets projection and view, starts the pacing thread, then sets the frame timer. Each tick
 * renders, finishes and swaps, and destruction kills the timer and lets go of the context and the
 * device context. The context must be current before setup_projection, and current_scene set
 * before it, since it writes the view size through that pointer.
 */
#include "scene/saver_proc.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

#include "host/input_handling.h"
#include "platform/messages.h"
#include "scene/pacing_worker.h"
#include "scene/render_frame.h"

platform::rectangle client_rect{};
std::int32_t client_width = 0;
std::int32_t client_height = 0;
platform::device_context device_context = 0;
platform::gl_context gl_context = 0;
scene* current_scene = nullptr;

namespace {
constexpr std::uint32_t frame_milliseconds = 50;
// 360 / 3.14159, twice the degrees in a radian: it turns the half angle that atan gives into the
// whole field of view in degrees, with pi to five decimals.
constexpr double twice_degrees_per_radian = 114.59165581759555;
constexpr double near_plane = 1.0;
constexpr double far_plane = 10000000.0;
}  // namespace

scene::scene() : image(), camera(), viewport_width(0), viewport_height(0) {}

void create_gl_context(platform::window_handle window) {
    device_context = platform::get_device_context(window);
    platform::set_gl_pixel_format(device_context);
    gl_context = platform::create_gl_context(device_context);
    platform::make_gl_current(device_context, gl_context);
}

void setup_projection() {
    const std::int32_t w = client_width;
    const std::int32_t h = client_height;
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // For 800 x 600: s = sqrt(640000 + 720000) = 1166.19, d = 1800 - (466.48 - 300) = 1633.52, and
    // fovy = atan(600 / 3267.05) x 114.59 = 20.8 degrees.
    const double s = std::sqrt(static_cast<double>(w * w + 2 * h * h));
    const double d = 3 * h - (0.4 * s - 0.5 * h);
    const double fovy = std::atan(h / (2 * d)) * twice_degrees_per_radian;
    // The aspect is w / h taken through a float ratio: 4/3 for 800 x 600, where 0.75 is exact.
    const float r = static_cast<float>(h) / static_cast<float>(w);
    const double aspect = 1 / r;
    gluPerspective(fovy, aspect, near_plane, far_plane);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The eye sits 3h above the middle of the client rectangle and looks straight down -z, with +y
    // up.
    gluLookAt(0.5 * w, 0.5 * h, 3 * h, 0.5 * w, 0.5 * h, -0.5 * h, 0, 1, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    current_scene->viewport_width = w;
    current_scene->viewport_height = h;
    current_scene->image.resize(w, h);
    platform::start_thread(pacing_worker);
}

platform::lresult saver_proc(platform::window_handle window, std::uint32_t message, platform::wparam wparam,
                             platform::lparam lparam) {
    switch (message) {
    case msg::WM_CREATE:
        client_rect = platform::client_rectangle(window);
        client_width = client_rect.right;
        client_height = client_rect.bottom;
        create_gl_context(window);
        current_scene = new scene;
        setup_projection();
        platform::set_timer(window, frame_timer, frame_milliseconds);
        return 0;
    case msg::WM_DESTROY:
        platform::kill_timer(window, frame_timer);
        // The context is made no longer current before it is deleted.
        platform::make_gl_current(0, 0);
        platform::delete_gl_context(gl_context);
        platform::release_device_context(window, device_context);
        return 0;
    case msg::WM_TIMER:
        render_frame();
        glFinish();
        glFlush();
        platform::swap_buffers(device_context);
        return 0;
    default:
        return default_saver_proc(window, message, wparam, lparam);
    }
}
