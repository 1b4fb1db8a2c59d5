#pragma once
// The seam on a Wayland compositor, one file per concern, under the names the X11 backend gives
// the same concerns (docs/architecture.md lists them side by side). Windows are surfaces with a
// shell role, or the saver's window drawn on one; handles count from 1.
//   wayland_connection.cpp             the connection, its globals, its loss, the process's end
//   wayland_screen.cpp                 the outputs with their names and scales; the screen's
//                                      metrics: the bound output is the virtual screen
//   wayland_shell.cpp                  the surfaces' shell roles: layer surfaces and toplevels
//   wayland_window.cpp                 windows, their records; sending and dispatching to them
//   wayland_events.cpp                 the connection as the message loop's event source; the
//                                      seat's input and the cursor
//   wayland_input_translation.{h,cpp}  the seat's input to the saver's messages (pure)
//   wayland_opengl.cpp                 EGL with desktop OpenGL: the configuration, contexts, swaps
//  [x] from posix/: clocks, sleep, threads, plain-byte command lines, the crash guard on signals
//  [~] from posix/: the message queue and the timers (message_loop, on the event loop), the stored
//      command line; from linux/: SIGTERM and SIGINT (end_signals)
//  [ ] none: modules, registry and input methods from posix/ answer "none"
//
// This header is what those files share, and is the backend's own: nothing outside
// src/platform/wayland/ includes it. Only the main thread touches what it declares.
#include <EGL/egl.h>
#include <wayland-client.h>
#include <wayland-egl.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fractional-scale-v1-client.h"
#include "platform/platform.h"
#include "platform/wayland/wayland_input_translation.h"
#include "viewporter-client.h"
#include "wlr-layer-shell-unstable-v1-client.h"
#include "xdg-output-unstable-v1-client.h"
#include "xdg-shell-client.h"

namespace wayland {

struct output_record {
    std::uint32_t global = 0;
    wl_output* output = nullptr;
    zxdg_output_v1* description = nullptr;
    std::string name;      // xdg-output's; else wl_output's own, or one from the global
    std::string own_name;  // from wl_output version 4
    std::int32_t scale = 1;
    std::int32_t logical_width = 0;  // the size in surface coordinates: xdg-output's, else the mode's
    std::int32_t logical_height = 0;
    std::int32_t mode_width = 0;  // from wl_output: the current mode, in pixels
    std::int32_t mode_height = 0;
};

enum class role {
    full_screen,  // /s: the overlay layer with the keyboard, or a full-screen toplevel
    background,   // --background: the background layer, no input
    own_window,   // -window: a toplevel of a fixed size
    drawn_in,     // the saver's window inside one of the above
};

enum class life { alive, ending, gone };

struct window_record {
    platform::window_procedure procedure = nullptr;  // none for the surface a saver is drawn in
    platform::window_handle parent = 0;
    role kind = role::drawn_in;
    wl_surface* surface = nullptr;  // owned by the record that made it
    zwlr_layer_surface_v1* layer = nullptr;
    xdg_surface* shell_surface = nullptr;
    xdg_toplevel* toplevel = nullptr;
    wp_viewport* viewport = nullptr;  // with the fractional scale: the buffer shown at the size
    wp_fractional_scale_v1* fractional_scale = nullptr;
    wl_egl_window* egl_window = nullptr;
    EGLSurface egl_surface = EGL_NO_SURFACE;
    wl_callback* frame = nullptr;  // asked with the last swap, until the compositor shows it
    std::int32_t width = 0;        // surface coordinates, as configured
    std::int32_t height = 0;
    std::int32_t scale = 1;             // buffer pixels per surface coordinate, an integer
    std::uint32_t preferred_scale = 0;  // the compositor's, in 120ths; 0 until it says
    std::int32_t pixel_width = 0;       // the buffer, as the size and scale give it
    std::int32_t pixel_height = 0;
    bool configured = false;
    bool closed = false;  // the compositor asked for its end or took it away
    life state = life::alive;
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
    wp_viewporter* viewporter = nullptr;
    wp_fractional_scale_manager_v1* fractional_scale_manager = nullptr;
    std::vector<std::unique_ptr<output_record>> outputs;
    std::string bound_output;  // the output a saver of this process belongs to
};

struct seat_state {
    input_state state;                      // of the translation
    platform::window_handle window = 0;     // the saver window that takes input
    wl_surface* pointer_surface = nullptr;  // the surface the pointer is over
    std::uint32_t pointer_serial = 0;       // of its enter, to hide the cursor
    bool cursor_hidden = false;
};

// wayland_connection.cpp: the connection, open once connect() has succeeded.
extern connection wl;
// The compositor has gone, or broke the connection for a protocol error: one line, status 255.
[[noreturn]] void connection_lost();
// Waits for the compositor to have handled every request so far, and handles its answers.
void roundtrip();

// wayland_screen.cpp: the outputs, as the registry announces and withdraws them.
void add_output(std::uint32_t global, wl_output* bound);
void remove_output(std::uint32_t global);
// Asks xdg-output for the names of the outputs announced before its manager.
void describe_outputs();
output_record* bound_output();
// The output's pixels per surface coordinate: where surfaces take fractional scales, its mode's
// size over its size in surface coordinates (1.5 for 2880x1620 shown as 1920x1080); else its
// integer scale.
double output_pixel_ratio(const output_record& output);
std::int32_t output_pixel_width(const output_record& output);
std::int32_t output_pixel_height(const output_record& output);
// Whether surfaces are drawn at the compositor's preferred fractional scale, set through the
// viewporter: only where the compositor offers both.
bool fractional_scaling();

// wayland_shell.cpp: the roles. The surface of /s on the bound output, the overlay layer or a
// full-screen toplevel, as the record of a new window, once the compositor has configured it; 0,
// after one line on stderr, when it cannot be had.
platform::window_handle open_full_screen();
void release_role(window_record& record);

// wayland_window.cpp: the windows. Records stay after destruction, marked gone.
extern std::map<platform::window_handle, window_record> windows;
window_record* record_of(platform::window_handle window);
platform::window_handle new_record(role kind);
// Destroys the window as the platform's DestroyWindow does.
void destroy_window(platform::window_handle window);
// Destroys every window of the saver that is alive, as SIGTERM or SIGINT asks.
void end_all_windows();

// wayland_events.cpp: the connection's events go to the message loop from when it opens; the
// seat's devices feed input to it.
extern seat_state input_seat;
void watch_connection();
void watch_seat(wl_seat* seat);
void queue_input(const input_event& event);

// wayland_opengl.cpp: false, after one line on stderr, when EGL cannot draw here. A window is
// shown from its last swap's frame callback on (and before its first swap).
bool egl_ready();
void release_egl_surface(window_record& record);

}  // namespace wayland
