// The Wayland backend's shell roles. A window of the saver's is a surface with a role: a layer
// surface on the overlay layer for /s (or a full-screen toplevel where there is no layer shell),
// one on the background layer, or a toplevel of its own; or it is drawn on the surface of the
// window it is made in (--background, -window).
//  [x] real: layer surfaces on the overlay layer with the keyboard (over panels too) and on the
//      background layer without input, toplevels (full screen on the bound output, or of a fixed
//      size, titled, with an app_id), the compositor's configure and close requests
//  [x] real: buffers in pixels: where the compositor offers the fractional scale and the
//      viewporter, the output's own pixels for a surface on it and a window's size at its
//      preferred scale, each shown at the surface's size through a viewport; else the surface's
//      size at the output's integer scale
//  [~] emulated: a close request, or a layer surface taken away, reaches the saver's window as
//      WM_CLOSE, as a window manager's close does
#include <cmath>
#include <cstdio>

#include "platform/messages.h"
#include "platform/posix/message_loop.h"
#include "platform/wayland/wayland_backend.h"
#include "platform/wayland/wayland_state.h"

namespace wayland {

namespace {

constexpr const char* own_window_title = "Vellomar (additive)";
constexpr const char* app_id = "vellomar";
constexpr const char* layer_namespace = "vellomar";

// What the compositor lacks, said once here, whether main asks first or a window finds out.
constexpr const char* no_layer_shell =
    "the Wayland compositor offers no layer shell, so there is no background layer to draw on";
constexpr const char* no_shell = "the Wayland compositor offers neither the layer shell nor xdg-shell";
constexpr const char* no_xdg_shell = "the Wayland compositor offers no xdg-shell, so there is no window to draw in";

bool lacks(const char* what) {
    std::fprintf(stderr, "vellomar: %s\n", what);
    return false;
}

void post_close(platform::window_handle frame) {
    if (window_record* record = record_of(frame)) record->closed = true;
    // The close reaches the saver window drawn in this frame, as X11's close reaches a preview.
    for (auto& [handle, record] : windows) {
        if ((handle == frame || record.parent == frame) && record.procedure != nullptr && record.state == life::alive) {
            posix_host::main_messages().queue({handle, msg::WM_CLOSE, 0, 0});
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

void preferred_scale(void* data, wp_fractional_scale_v1*, std::uint32_t scale) {
    if (window_record* record = record_of(reinterpret_cast<platform::window_handle>(data)))
        record->preferred_scale = scale;
}
const wp_fractional_scale_v1_listener fractional_scale_listener{preferred_scale};

void* as_data(platform::window_handle handle) { return reinterpret_cast<void*>(handle); }

// Before the role's first commit: where the compositor takes fractional scales, the surface
// listens for its preferred one; else its buffer takes the output's integer scale.
void ask_scale(platform::window_handle handle, const output_record* output) {
    window_record& record = windows[handle];
    if (fractional_scaling()) {
        record.viewport = wp_viewporter_get_viewport(wl.viewporter, record.surface);
        record.fractional_scale =
            wp_fractional_scale_manager_v1_get_fractional_scale(wl.fractional_scale_manager, record.surface);
        wp_fractional_scale_v1_add_listener(record.fractional_scale, &fractional_scale_listener, as_data(handle));
    } else if (output != nullptr && record.kind != role::own_window) {
        record.scale = output->scale;
        wl_surface_set_buffer_scale(record.surface, record.scale);
    }
}

// Once configured: the buffer's size in pixels, and at a fractional scale the size it is shown at.
void fit_buffer(window_record& record, const output_record* output) {
    if (record.fractional_scale == nullptr) {
        record.pixel_width = record.width * record.scale;
        record.pixel_height = record.height * record.scale;
        return;
    }
    // A surface on an output takes the output's pixels. Its preferred scale cannot say them in
    // time: KWin first says 1 (120), for a surface on no output yet, and the output's scale only
    // once the surface has entered it, which may be after the first buffer. A window of its own
    // has no output of its own: the scale said by its configure, else 1.
    double factor = 1.0;
    if (output != nullptr && record.kind != role::own_window) {
        factor = output_pixel_ratio(*output);
    } else {
        roundtrip();
        if (record.preferred_scale != 0) factor = record.preferred_scale / 120.0;
    }
    // Rounded half away from zero, as the fractional-scale protocol asks.
    record.pixel_width = static_cast<std::int32_t>(std::lround(record.width * factor));
    record.pixel_height = static_cast<std::int32_t>(std::lround(record.height * factor));
    wp_viewport_set_destination(record.viewport, record.width, record.height);
}

// Commits the role's wishes without a buffer and waits for the compositor's first configure.
bool await_configure(platform::window_handle handle) {
    window_record& record = windows[handle];
    wl_surface_commit(record.surface);
    while (!record.configured && !record.closed) roundtrip();
    return record.configured && record.width > 0 && record.height > 0;
}

// A layer surface covering the bound output, on the given layer.
platform::window_handle open_layer(role kind, std::uint32_t layer) {
    output_record* output = bound_output();
    if (output == nullptr || wl.layer_shell == nullptr || wl.compositor == nullptr) return 0;
    const platform::window_handle handle = new_record(kind);
    window_record& record = windows[handle];
    record.surface = wl_compositor_create_surface(wl.compositor);
    ask_scale(handle, output);
    record.layer =
        zwlr_layer_shell_v1_get_layer_surface(wl.layer_shell, record.surface, output->output, layer, layer_namespace);
    zwlr_layer_surface_v1_add_listener(record.layer, &layer_listener, as_data(handle));
    zwlr_layer_surface_v1_set_anchor(record.layer,
                                     ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                         ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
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
    if (!await_configure(handle)) return 0;
    fit_buffer(windows[handle], output);
    return handle;
}

platform::window_handle open_toplevel(role kind, std::int32_t width, std::int32_t height) {
    if (wl.wm_base == nullptr || wl.compositor == nullptr) return 0;
    output_record* output = bound_output();
    const platform::window_handle handle = new_record(kind);
    window_record& record = windows[handle];
    record.surface = wl_compositor_create_surface(wl.compositor);
    record.width = width;
    record.height = height;
    if (kind == role::full_screen && output != nullptr) {
        // A first configure of 0x0 leaves the size to the client (cage's does): the output's.
        record.width = output->logical_width;
        record.height = output->logical_height;
    }
    ask_scale(handle, output);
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
    if (!await_configure(handle)) return 0;
    fit_buffer(windows[handle], output);
    return handle;
}

}  // namespace

platform::window_handle open_full_screen() {
    if (wl.layer_shell == nullptr && wl.wm_base == nullptr) {
        lacks(no_shell);
        return 0;
    }
    const platform::window_handle handle = wl.layer_shell != nullptr
                                               ? open_layer(role::full_screen, ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY)
                                               : open_toplevel(role::full_screen, 0, 0);
    if (handle == 0) {
        std::fprintf(stderr, "vellomar: the Wayland compositor gave the saver no window on the output %s\n",
                     wl.bound_output.c_str());
    }
    return handle;
}

void release_role(window_record& record) {
    release_egl_surface(record);
    if (record.fractional_scale != nullptr) wp_fractional_scale_v1_destroy(record.fractional_scale);
    if (record.viewport != nullptr) wp_viewport_destroy(record.viewport);
    if (record.layer != nullptr) zwlr_layer_surface_v1_destroy(record.layer);
    if (record.toplevel != nullptr) xdg_toplevel_destroy(record.toplevel);
    if (record.shell_surface != nullptr) xdg_surface_destroy(record.shell_surface);
    if (record.surface != nullptr && record.kind != role::drawn_in) wl_surface_destroy(record.surface);
    record.fractional_scale = nullptr;
    record.viewport = nullptr;
    record.layer = nullptr;
    record.toplevel = nullptr;
    record.shell_surface = nullptr;
    record.surface = nullptr;
}

bool offers_full_screen() { return wl.layer_shell != nullptr || wl.wm_base != nullptr || lacks(no_shell); }
bool offers_background() { return wl.layer_shell != nullptr || lacks(no_layer_shell); }

platform::window_handle open_background() {
    if (!connect()) return 0;
    if (wl.layer_shell == nullptr) {
        lacks(no_layer_shell);
        return 0;
    }
    return open_layer(role::background, ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND);
}

platform::window_handle open_own_window(std::int32_t width, std::int32_t height) {
    if (!connect()) return 0;
    if (wl.wm_base == nullptr) {
        lacks(no_xdg_shell);
        return 0;
    }
    return open_toplevel(role::own_window, width, height);
}

}  // namespace wayland
