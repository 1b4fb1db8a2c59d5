// Windows are surfaces with a shell role: a layer surface on the overlay layer for /s (or a
// full-screen toplevel where there is no layer shell), one on the background layer, or a toplevel
// of its own. Handles count from 1; the saver's window is either the surface itself (/s) or drawn
// on the surface of the window it is made in (--background, -window).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/messages.h"
#include "platform/wayland/wayland_backend.h"
#include "platform/wayland/wayland_state.h"
#include "platform/window_styles.h"

namespace wayland {

std::string raw_command_line = "vellomar";

namespace {

constexpr const char* own_window_title = "Vellomar (additive)";
constexpr const char* app_id = "vellomar";
constexpr const char* layer_namespace = "vellomar";

void post_close(platform::window_handle frame) {
    if (window_record* record = record_of(frame)) record->closed = true;
    // The close reaches the saver window drawn in this frame, as X11's close reaches a preview.
    for (auto& [handle, record] : queue.windows) {
        if ((handle == frame || record.parent == frame) && record.procedure != nullptr && record.state == life::alive) {
            queue.messages.push_back({handle, msg::WM_CLOSE, 0, 0});
        }
    }
}

void layer_configure(void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial, std::uint32_t width,
                     std::uint32_t height) {
    const auto handle = reinterpret_cast<platform::window_handle>(data);
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    window_record* record = record_of(handle);
    if (record == nullptr || record->configured) return;
    // The saver's scene fits the size it had at creation, as a window's does; later sizes are
    // acknowledged and the output's own size kept, which is what they are on an output that stays.
    record->width = static_cast<std::int32_t>(width);
    record->height = static_cast<std::int32_t>(height);
    record->configured = true;
}
void layer_closed(void* data, zwlr_layer_surface_v1*) { post_close(reinterpret_cast<platform::window_handle>(data)); }
const zwlr_layer_surface_v1_listener layer_listener{layer_configure, layer_closed};

void shell_surface_configure(void* data, xdg_surface* surface, std::uint32_t serial) {
    xdg_surface_ack_configure(surface, serial);
    if (window_record* record = record_of(reinterpret_cast<platform::window_handle>(data))) record->configured = true;
}
const xdg_surface_listener shell_surface_listener{shell_surface_configure};

void toplevel_configure(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height, wl_array*) {
    window_record* record = record_of(reinterpret_cast<platform::window_handle>(data));
    // 0 leaves the size to the client; a window of its own keeps the size it asked for.
    if (record == nullptr || record->configured || width <= 0 || height <= 0) return;
    if (record->kind == role::full_screen) {
        record->width = width;
        record->height = height;
    }
}
void toplevel_close(void* data, xdg_toplevel*) { post_close(reinterpret_cast<platform::window_handle>(data)); }
// configure_bounds and wm_capabilities come from versions 4 and 5 on.
const xdg_toplevel_listener toplevel_listener{toplevel_configure, toplevel_close, nullptr, nullptr};

platform::window_handle new_record(role kind) {
    const platform::window_handle handle = queue.next_handle++;
    window_record& record = queue.windows[handle];
    record.kind = kind;
    return handle;
}

void* as_data(platform::window_handle handle) { return reinterpret_cast<void*>(handle); }

// Commits the role's wishes without a buffer and waits for the compositor's first configure.
bool await_configure(platform::window_handle handle) {
    window_record& record = queue.windows[handle];
    wl_surface_commit(record.surface);
    while (!record.configured && !record.closed) roundtrip();
    return record.configured && record.width > 0 && record.height > 0;
}

// A layer surface covering the bound output, on the given layer.
platform::window_handle open_layer(role kind, std::uint32_t layer) {
    output_record* output = bound_output();
    if (output == nullptr || wl.layer_shell == nullptr || wl.compositor == nullptr) return 0;
    const platform::window_handle handle = new_record(kind);
    window_record& record = queue.windows[handle];
    record.surface = wl_compositor_create_surface(wl.compositor);
    record.scale = output->scale;
    wl_surface_set_buffer_scale(record.surface, record.scale);
    record.layer = zwlr_layer_shell_v1_get_layer_surface(wl.layer_shell, record.surface, output->output, layer,
                                                         layer_namespace);
    zwlr_layer_surface_v1_add_listener(record.layer, &layer_listener, as_data(handle));
    zwlr_layer_surface_v1_set_anchor(record.layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                                       ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT |
                                                       ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    zwlr_layer_surface_v1_set_size(record.layer, 0, 0);
    if (kind == role::full_screen) {
        // Over panels and bars too, and the keyboard for this surface alone.
        zwlr_layer_surface_v1_set_exclusive_zone(record.layer, -1);
        zwlr_layer_surface_v1_set_keyboard_interactivity(record.layer, 1);
    } else {
        // A background takes no input: an empty input region lets the pointer through.
        wl_region* nothing = wl_compositor_create_region(wl.compositor);
        wl_surface_set_input_region(record.surface, nothing);
        wl_region_destroy(nothing);
    }
    return await_configure(handle) ? handle : 0;
}

platform::window_handle open_toplevel(role kind, std::int32_t width, std::int32_t height) {
    if (wl.wm_base == nullptr || wl.compositor == nullptr) return 0;
    output_record* output = bound_output();
    const platform::window_handle handle = new_record(kind);
    window_record& record = queue.windows[handle];
    record.surface = wl_compositor_create_surface(wl.compositor);
    record.width = width;
    record.height = height;
    if (kind == role::full_screen && output != nullptr) {
        record.scale = output->scale;
        wl_surface_set_buffer_scale(record.surface, record.scale);
    }
    record.shell_surface = xdg_wm_base_get_xdg_surface(wl.wm_base, record.surface);
    xdg_surface_add_listener(record.shell_surface, &shell_surface_listener, as_data(handle));
    record.toplevel = xdg_surface_get_toplevel(record.shell_surface);
    xdg_toplevel_add_listener(record.toplevel, &toplevel_listener, as_data(handle));
    xdg_toplevel_set_title(record.toplevel, own_window_title);
    xdg_toplevel_set_app_id(record.toplevel, app_id);
    if (kind == role::full_screen) {
        xdg_toplevel_set_fullscreen(record.toplevel, output != nullptr ? output->output : nullptr);
    } else {
        // Equal smallest and largest sizes: a tiling compositor floats the window at that size
        // rather than stretching or cutting the picture.
        xdg_toplevel_set_min_size(record.toplevel, width, height);
        xdg_toplevel_set_max_size(record.toplevel, width, height);
    }
    return await_configure(handle) ? handle : 0;
}

void release_role(window_record& record) {
    release_egl_surface(record);
    if (record.layer != nullptr) zwlr_layer_surface_v1_destroy(record.layer);
    if (record.toplevel != nullptr) xdg_toplevel_destroy(record.toplevel);
    if (record.shell_surface != nullptr) xdg_surface_destroy(record.shell_surface);
    if (record.surface != nullptr && record.kind != role::drawn_in) wl_surface_destroy(record.surface);
    record.layer = nullptr;
    record.toplevel = nullptr;
    record.shell_surface = nullptr;
    record.surface = nullptr;
}

}  // namespace

window_record* record_of(platform::window_handle window) {
    const auto it = queue.windows.find(window);
    return it == queue.windows.end() ? nullptr : &it->second;
}

// As the platform's DestroyWindow: WM_DESTROY while the window still exists, WM_NCDESTROY last.
void destroy_window(platform::window_handle window) {
    window_record* record = record_of(window);
    if (record == nullptr || record->state != life::alive) return;
    record->state = life::ending;
    if (record->procedure != nullptr) record->procedure(window, msg::WM_DESTROY, 0, 0);
    release_role(*record);
    if (record->procedure != nullptr) record->procedure(window, msg::WM_NCDESTROY, 0, 0);
    record->state = life::gone;
    std::erase_if(queue.timers, [window](const timer& t) { return t.window == window; });
    if (queue.input_window == window) queue.input_window = 0;
    if (wl.display != nullptr) wl_display_flush(wl.display);
}

void set_command_line(std::string line) { raw_command_line = std::move(line); }

platform::window_handle open_background() {
    if (!connect()) return 0;
    if (wl.layer_shell == nullptr) {
        std::fprintf(stderr, "vellomar: the Wayland compositor offers no layer shell, so there is no background layer to draw on\n");
        return 0;
    }
    return open_layer(role::background, ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND);
}

platform::window_handle open_own_window(std::int32_t width, std::int32_t height) {
    if (!connect()) return 0;
    if (wl.wm_base == nullptr) {
        std::fprintf(stderr, "vellomar: the Wayland compositor offers no xdg-shell, so there is no window to draw in\n");
        return 0;
    }
    return open_toplevel(role::own_window, width, height);
}

}  // namespace wayland

namespace platform {

using wayland::queue;
using wayland::wl;

const char* command_line() { return wayland::raw_command_line.c_str(); }

void exit_process(std::int32_t code) {
    // Requests still buffered, such as the end of the saver's surface, go out first.
    if (wl.display != nullptr) wl_display_flush(wl.display);
    std::exit(code);
}

bool register_window_class(const window_class& description) {
    return queue.classes.emplace(description.name, description.procedure).second;
}

window_handle create_window(std::uint32_t, const char* class_name, const char*, std::uint32_t style, std::int32_t,
                            std::int32_t, std::int32_t, std::int32_t, window_handle parent, instance_handle) {
    const auto found = queue.classes.find(class_name);
    if (found == queue.classes.end() || !wayland::connect()) return 0;
    if (!wayland::egl_ready()) return 0;

    window_handle handle = 0;
    const bool full_screen = parent == 0 && (style & styles::WS_POPUP) != 0;
    if (full_screen) {
        if (wl.layer_shell != nullptr) {
            handle = wayland::open_layer(wayland::role::full_screen, ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY);
        } else if (wl.wm_base != nullptr) {
            handle = wayland::open_toplevel(wayland::role::full_screen, 0, 0);
        } else {
            std::fprintf(stderr, "vellomar: the Wayland compositor offers neither the layer shell nor xdg-shell\n");
            return 0;
        }
        if (handle == 0) return 0;
        queue.input_window = handle;
    } else {
        const wayland::window_record* frame = wayland::record_of(parent);
        if (frame == nullptr || frame->state != wayland::life::alive || frame->kind == wayland::role::drawn_in) return 0;
        handle = wayland::new_record(wayland::role::drawn_in);
        wayland::window_record& record = queue.windows[handle];
        record.parent = parent;
        record.surface = frame->surface;
        record.width = frame->width;
        record.height = frame->height;
        record.scale = frame->scale;
        record.configured = true;
    }
    wayland::window_record& record = queue.windows[handle];
    record.procedure = found->second;
    if (record.procedure(handle, msg::WM_CREATE, 0, 0) == -1) {
        wayland::destroy_window(handle);
        return 0;
    }
    if ((style & styles::WS_VISIBLE) != 0) queue.messages.push_back({handle, msg::WM_SHOWWINDOW, 1, 0});
    return handle;
}

// One saver per process: there is no other saver window to find.
window_handle find_window(const char*, const char*) { return 0; }

bool is_window(window_handle window) {
    const wayland::window_record* record = wayland::record_of(window);
    return record != nullptr && record->state != wayland::life::gone;
}

// The compositor decides focus; the overlay layer has the keyboard already.
void set_foreground_window(window_handle) {}
window_handle foreground_window() { return 0; }

window_handle parent_window(window_handle window) {
    const wayland::window_record* record = wayland::record_of(window);
    return record != nullptr ? record->parent : 0;
}

// In buffer pixels: the scene is drawn at the output's physical resolution.
rectangle client_rectangle(window_handle window) {
    const wayland::window_record* record = wayland::record_of(window);
    if (record == nullptr || record->state == wayland::life::gone) return {0, 0, 0, 0};
    return {0, 0, record->width * record->scale, record->height * record->scale};
}

// The virtual screen of this process is its output, in pixels.
std::int32_t system_metric(std::int32_t index) {
    const wayland::output_record* output = wayland::bound_output();
    if (output == nullptr) return 0;
    switch (index) {
    case styles::SM_CXVIRTUALSCREEN:
        return output->logical_width * output->scale;
    case styles::SM_CYVIRTUALSCREEN:
        return output->logical_height * output->scale;
    default:
        return 0;
    }
}

rectangle screen_clip_box() {
    return {0, 0, system_metric(styles::SM_CXVIRTUALSCREEN), system_metric(styles::SM_CYVIRTUALSCREEN)};
}

// There are no dialog templates.
std::int32_t show_dialog(instance_handle, std::uint32_t, window_handle, dialog_procedure) { return -1; }

lresult default_window_procedure(window_handle window, std::uint32_t number, wparam, lparam) {
    if (number == msg::WM_CLOSE) wayland::destroy_window(window);
    return 0;
}

}  // namespace platform
