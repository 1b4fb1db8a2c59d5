// The baseline of the CPU measurement (measure_cpu.sh): the same backend and the same full-screen
// window as vellomar /s, where each 50 ms tick only clears and swaps. A key ends it.
#include <GL/gl.h>

#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/window_styles.h"

namespace {

// The device context that WM_CREATE fills in and every timer tick swaps. The GL context made on it
// is never kept apart.
platform::device_context dc = 0;

platform::lresult procedure(platform::window_handle window, std::uint32_t message, platform::wparam w,
                            platform::lparam l) {
    switch (message) {
    // The pixel format is set before the context is created on the same device context. The timer
    // starts only once that context is current, so no tick draws without it.
    case msg::WM_CREATE:
        dc = platform::get_device_context(window);
        platform::set_gl_pixel_format(dc);
        platform::make_gl_current(dc, platform::create_gl_context(dc));
        platform::set_timer(window, 1, 50);
        return 0;
    case msg::WM_TIMER:
        glClear(GL_COLOR_BUFFER_BIT);
        platform::swap_buffers(dc);
        return 0;
    // Any key posts a close instead of closing directly, so the close is handled after this
    // message returns.
    case msg::WM_KEYDOWN:
        platform::post_message(window, msg::WM_CLOSE, 0, 0);
        return 0;
    // The quit message ends the get_message loop in main, which then returns 0.
    case msg::WM_DESTROY:
        platform::post_quit_message(0);
        return 0;
    default:
        return platform::default_window_procedure(window, message, w, l);
    }
}

}  // namespace

int main() {
    if (!platform::register_window_class({0, procedure, 0, 0, "ClearAndSwap"})) return 1;
    // The window spans the virtual screen's size from 0,0.
    const platform::window_handle window = platform::create_window(
        styles::full_screen_ex_style, "ClearAndSwap", "Clear and swap", styles::full_screen_style, 0, 0,
        platform::system_metric(styles::SM_CXVIRTUALSCREEN), platform::system_metric(styles::SM_CYVIRTUALSCREEN), 0, 0);
    if (window == 0) return 1;
    platform::set_foreground_window(window);
    platform::message next{};
    while (platform::get_message(next)) platform::dispatch_message(next);
    return 0;
}
