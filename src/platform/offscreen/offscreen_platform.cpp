// The seam without a window system, for vellomar-capture and the GL tests, which call the
// saver procedure themselves. Map of the layers: docs/architecture.md.
//  [x] real: the GL (OSMesa renders into each window's RGBA buffer), windows as memory buffers
//      with their client size, and the timer as a flag and a period that the caller reads
//  [x] from posix/: clocks, sleep, threads, plain-byte command lines
//  [ ] none: no message queue (get_message ends at once, posting drops), no dialogs, no cursor,
//      no screen metrics, no crash guard (the body just runs); modules and registry from posix/
//      answer "none"
#include <GL/osmesa.h>

#include <cstdlib>
#include <map>

#include "platform/offscreen/offscreen_window.h"
#include "platform/platform.h"

namespace {

struct window_state {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> pixels;
    bool timer_armed = false;
    std::uint32_t timer_period = 0;
    int presented = 0;
};

std::map<platform::window_handle, window_state> windows;
platform::window_handle next_window = 1;

window_state* find(platform::window_handle window) {
    const auto it = windows.find(window);
    return it == windows.end() ? nullptr : &it->second;
}

}  // namespace

namespace offscreen {

platform::window_handle open_window(std::int32_t width, std::int32_t height) {
    const platform::window_handle handle = next_window++;
    window_state& state = windows[handle];
    state.width = width;
    state.height = height;
    state.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    return handle;
}

void close_window(platform::window_handle window) { windows.erase(window); }

const std::vector<std::uint8_t>& window_pixels(platform::window_handle window) { return find(window)->pixels; }

bool timer_armed(platform::window_handle window) {
    const window_state* state = find(window);
    return state != nullptr && state->timer_armed;
}

std::uint32_t timer_period(platform::window_handle window) {
    const window_state* state = find(window);
    return state != nullptr && state->timer_armed ? state->timer_period : 0;
}

int presented_frames(platform::window_handle window) {
    const window_state* state = find(window);
    return state == nullptr ? 0 : state->presented;
}

}  // namespace offscreen

namespace platform {

const char* command_line() { return ""; }
void exit_process(std::int32_t code) { std::exit(code); }
bool run_guarded(void (*body)(void*), void* context) {
    body(context);
    return true;
}

bool register_window_class(const window_class&) { return true; }
window_handle create_window(std::uint32_t, const char*, const char*, std::uint32_t, std::int32_t, std::int32_t,
                            std::int32_t width, std::int32_t height, window_handle, instance_handle) {
    return offscreen::open_window(width, height);
}
window_handle find_window(const char*, const char*) { return 0; }
bool is_window(window_handle window) { return find(window) != nullptr; }
void set_foreground_window(window_handle) {}
window_handle foreground_window() { return 0; }
window_handle parent_window(window_handle) { return 0; }
rectangle client_rectangle(window_handle window) {
    const window_state* state = find(window);
    if (state == nullptr) return {0, 0, 0, 0};
    return {0, 0, state->width, state->height};
}
std::int32_t system_metric(std::int32_t) { return 0; }
rectangle screen_clip_box() { return {0, 0, 0, 0}; }
std::int32_t show_dialog(instance_handle, std::uint32_t, window_handle, dialog_procedure) { return -1; }

bool get_message(message&) { return false; }
void translate_message(const message&) {}
lresult dispatch_message(const message&) { return 0; }
void post_message(window_handle, std::uint32_t, wparam, lparam) {}
lresult send_message(window_handle, std::uint32_t, wparam, lparam) { return 0; }
bool peek_remove_message(window_handle, std::uint32_t, std::uint32_t) { return false; }
void post_quit_message(std::int32_t) {}
lresult default_window_procedure(window_handle, std::uint32_t, wparam, lparam) { return 0; }

void set_timer(window_handle window, std::uintptr_t, std::uint32_t milliseconds) {
    if (window_state* state = find(window)) {
        state->timer_armed = true;
        state->timer_period = milliseconds;
    }
}
void kill_timer(window_handle window, std::uintptr_t) {
    if (window_state* state = find(window)) state->timer_armed = false;
}

point cursor_position() { return {0, 0}; }
void hide_cursor() {}

// A window's device context is the window itself: its buffer is what OSMesa draws into.
device_context get_device_context(window_handle window) { return window; }
void release_device_context(window_handle, device_context) {}
void set_gl_pixel_format(device_context) {}
gl_context create_gl_context(device_context) {
    // The saver keeps GL object names, such as its circle's display list, for the life of the
    // process, as a process with one window may. Here a process may open window after window,
    // so every context shares its objects with one root context that lives as long.
    static const OSMesaContext shared_root = OSMesaCreateContextExt(OSMESA_RGBA, 0, 0, 0, nullptr);
    // RGBA gives the destination alpha that the overlap count needs; no depth buffer is used.
    return reinterpret_cast<gl_context>(OSMesaCreateContextExt(OSMESA_RGBA, 0, 0, 0, shared_root));
}
void make_gl_current(device_context dc, gl_context context) {
    window_state* state = find(dc);
    if (context == 0 || state == nullptr) {
        OSMesaMakeCurrent(nullptr, nullptr, GL_UNSIGNED_BYTE, 0, 0);
        return;
    }
    OSMesaMakeCurrent(reinterpret_cast<OSMesaContext>(context), state->pixels.data(), GL_UNSIGNED_BYTE, state->width,
                      state->height);
}
void delete_gl_context(gl_context context) {
    if (context != 0) OSMesaDestroyContext(reinterpret_cast<OSMesaContext>(context));
}
void swap_buffers(device_context dc) {
    // One buffer only: what was drawn is what is shown.
    glFinish();
    if (window_state* state = find(dc)) ++state->presented;
}

}  // namespace platform
