/*
 * Opens an offscreen window, takes its device context, sets a GL pixel format, and creates a
 * context and makes it current; the destructor undoes these steps in reverse order.
 */
#include "support/offscreen_gl.h"

#include "platform/offscreen/offscreen_window.h"

offscreen_gl::offscreen_gl(std::int32_t width, std::int32_t height)
    : window(offscreen::open_window(width, height)), dc(platform::get_device_context(window)) {
    platform::set_gl_pixel_format(dc);
    context = platform::create_gl_context(dc);
    platform::make_gl_current(dc, context);
}

offscreen_gl::~offscreen_gl() {
    // Released as current first, so the context is not deleted while it is still current.
    platform::make_gl_current(0, 0);
    platform::delete_gl_context(context);
    platform::release_device_context(window, dc);
    offscreen::close_window(window);
}
