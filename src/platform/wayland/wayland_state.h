#pragma once
// What the files of the Wayland backend share: the connection and its globals, the outputs, the
// saver's windows, and the message queue with its timers. Only the main thread touches it.
#include <EGL/egl.h>
#include <wayland-client.h>
#include <wayland-egl.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/wayland/wayland_input_translation.h"
#include "wlr-layer-shell-unstable-v1-client.h"
#include "xdg-output-unstable-v1-client.h"
#include "xdg-shell-client.h"

namespace wayland {

struct output_record {
    std::uint32_t global = 0;
    wl_output* output = nullptr;
    zxdg_output_v1* description = nullptr;
    std::string name;
    std::int32_t scale = 1;
    std::int32_t logical_width = 0;   // from xdg-output: the size in surface coordinates
    std::int32_t logical_height = 0;
    std::int32_t mode_width = 0;      // from wl_output: the current mode, in pixels
    std::int32_t mode_height = 0;
};

enum class role {
    full_screen,   // /s: the overlay layer with the keyboard, or a full-screen toplevel
    background,    // --background: the background layer, no input
    own_window,    // -window: a toplevel of a fixed size
    drawn_in,      // the saver's window inside one of the above
};

enum class life { alive, ending, gone };

struct window_record {
    platform::window_procedure procedure = nullptr;
    platform::window_handle parent = 0;
    role kind = role::drawn_in;
    wl_surface* surface = nullptr;         // owned by the record that made it
    zwlr_layer_surface_v1* layer = nullptr;
    xdg_surface* shell_surface = nullptr;
    xdg_toplevel* toplevel = nullptr;
    wl_egl_window* egl_window = nullptr;
    EGLSurface egl_surface = EGL_NO_SURFACE;
    std::int32_t width = 0;                // surface coordinates, as configured
    std::int32_t height = 0;
    std::int32_t scale = 1;                // buffer pixels per surface coordinate
    bool configured = false;
    bool closed = false;                   // the compositor asked for its end or took it away
    life state = life::alive;
};

struct timer {
    platform::window_handle window;
    std::uintptr_t id;
    std::chrono::milliseconds interval;
    std::chrono::steady_clock::time_point due;
};

struct connection {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    wl_seat* seat = nullptr;
    wl_pointer* pointer = nullptr;
    wl_keyboard* keyboard = nullptr;
    zwlr_layer_shell_v1* layer_shell = nullptr;
    xdg_wm_base* wm_base = nullptr;
    zxdg_output_manager_v1* output_manager = nullptr;
    std::vector<std::unique_ptr<output_record>> outputs;
    std::string bound_output;              // the output a saver of this process belongs to
};

struct queue_state {
    std::map<std::string, platform::window_procedure> classes;
    std::map<platform::window_handle, window_record> windows;  // records stay after destruction
    platform::window_handle next_handle = 1;
    std::deque<platform::message> messages;
    std::optional<std::int32_t> quit;
    std::vector<timer> timers;
    input_state input;
    platform::window_handle input_window = 0;  // the saver window that takes input
    wl_surface* pointer_surface = nullptr;     // the surface the pointer is over
    std::uint32_t pointer_serial = 0;          // of its enter, to hide the cursor
    bool cursor_hidden = false;
};

extern connection wl;
extern queue_state queue;
extern std::string raw_command_line;

// The compositor has gone, or broke the connection for a protocol error: one line, status 255.
[[noreturn]] void connection_lost();
// Sends what is buffered and handles what has come, without waiting; ends the process on a
// lost connection.
void dispatch_pending();
// Waits for the compositor to have handled every request so far, and handles its answers.
void roundtrip();

output_record* bound_output();
window_record* record_of(platform::window_handle window);

// Listeners of the seat's devices, which feed input to the queue (wayland_events.cpp).
void watch_seat(wl_seat* seat);
void queue_input(const input_event& event);

// EGL (wayland_egl.cpp): false, after one line on stderr, when it cannot draw here.
bool egl_ready();
void release_egl_surface(window_record& record);

// Destroys the window as the platform's DestroyWindow does (wayland_window.cpp).
void destroy_window(platform::window_handle window);

}  // namespace wayland
