// The X11 backend's OpenGL through GLX. A window is its own drawable, and its visual, fixed when
// it is made, comes from the configuration chosen here.
//  [x] real: the frame-buffer configuration, contexts, making them current, swaps
//  [~] emulated: a device context is the window itself, and its pixel format is the visual
//      that create_window took from the configuration chosen here
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/platform.h"
#include "platform/x11/x11_state.h"

namespace {

using x11::display;

}  // namespace

namespace x11 {

// Double-buffered RGBA with destination alpha, which the overlap count is read from. A visual
// of the screen's own depth keeps the alpha in the GL buffers: on a 32-bit visual a compositor
// would show the desktop through wherever the last pass left alpha below one.
GLXFBConfig choose_config() {
    static const int wanted[] = {GLX_X_RENDERABLE,
                                 True,
                                 GLX_DRAWABLE_TYPE,
                                 GLX_WINDOW_BIT,
                                 GLX_RENDER_TYPE,
                                 GLX_RGBA_BIT,
                                 GLX_DOUBLEBUFFER,
                                 True,
                                 GLX_RED_SIZE,
                                 8,
                                 GLX_GREEN_SIZE,
                                 8,
                                 GLX_BLUE_SIZE,
                                 8,
                                 GLX_ALPHA_SIZE,
                                 8,
                                 None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), wanted, &count);
    GLXFBConfig chosen = count > 0 ? configs[0] : nullptr;
    for (int i = 0; i < count; ++i) {
        XVisualInfo* visual = glXGetVisualFromFBConfig(display, configs[i]);
        const bool screen_depth = visual != nullptr && visual->depth == DefaultDepth(display, DefaultScreen(display));
        if (visual != nullptr) XFree(visual);
        if (screen_depth) {
            chosen = configs[i];
            break;
        }
    }
    if (configs != nullptr) XFree(configs);
    return chosen;
}

}  // namespace x11

namespace platform {

// A window is its own drawable.
device_context get_device_context(window_handle window) { return window; }
void release_device_context(window_handle, device_context) {}
// X fixes a window's visual when it is made, so create_window chose the format already.
void set_gl_pixel_format(device_context) {}

gl_context create_gl_context(device_context dc) {
    if (display == nullptr) return 0;
    const x11::window_record* record = x11::record_of(dc);
    const GLXFBConfig config = record != nullptr ? record->config : x11::choose_config();
    if (config == nullptr) return 0;
    return reinterpret_cast<gl_context>(glXCreateNewContext(display, config, GLX_RGBA_TYPE, nullptr, True));
}

void make_gl_current(device_context dc, gl_context context) {
    if (display == nullptr) return;
    if (context == 0) {
        glXMakeContextCurrent(display, None, None, nullptr);
        return;
    }
    glXMakeContextCurrent(display, static_cast<GLXDrawable>(dc), static_cast<GLXDrawable>(dc),
                          reinterpret_cast<GLXContext>(context));
}

void delete_gl_context(gl_context context) {
    if (display != nullptr && context != 0) glXDestroyContext(display, reinterpret_cast<GLXContext>(context));
}

void swap_buffers(device_context dc) {
    if (display != nullptr) glXSwapBuffers(display, static_cast<GLXDrawable>(dc));
}

}  // namespace platform
