// The Wayland backend's connection to the compositor, and the globals it offers.
//  [x] real: the connection (opened once, from WAYLAND_DISPLAY), the compositor's globals (the
//      compositor, the seat, the layer shell, xdg-shell, xdg-output, the viewporter, the
//      fractional scale manager and the outputs, each bound at the version this backend speaks),
//      the process's end with the requests still buffered sent first
//  [~] emulated: a lost connection, or a protocol error, ends the process with 255 and one line
//      (or none, under the supervisor, which reports it)
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/linux/end_signals.h"
#include "platform/platform.h"
#include "platform/wayland/wayland_backend.h"
#include "platform/wayland/wayland_state.h"

namespace wayland {

connection wl;

namespace {

// The versions this backend speaks; a compositor may offer newer ones.
constexpr std::uint32_t compositor_version = 4;  // wl_surface.damage_buffer
constexpr std::uint32_t seat_version = 5;
constexpr std::uint32_t output_version = 2;          // wl_output.scale and done
constexpr std::uint32_t output_name_version = 4;     // wl_output.name, where xdg-output is missing
constexpr std::uint32_t output_manager_version = 2;  // zxdg_output_v1.name

std::uint32_t usable(std::uint32_t offered, std::uint32_t wanted) { return std::min(offered, wanted); }

void wm_base_ping(void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); }
const xdg_wm_base_listener wm_base_listener{wm_base_ping};

void global_added(void*, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
    const auto bind = [&](const wl_interface& type, std::uint32_t wanted) {
        return wl_registry_bind(registry, name, &type, usable(version, wanted));
    };
    if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
        wl.compositor = static_cast<wl_compositor*>(bind(wl_compositor_interface, compositor_version));
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && wl.seat == nullptr) {
        wl.seat = static_cast<wl_seat*>(bind(wl_seat_interface, seat_version));
        watch_seat(wl.seat);
    } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0) {
        wl.layer_shell = static_cast<zwlr_layer_shell_v1*>(bind(zwlr_layer_shell_v1_interface, 1));
    } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
        wl.wm_base = static_cast<xdg_wm_base*>(bind(xdg_wm_base_interface, 1));
        xdg_wm_base_add_listener(wl.wm_base, &wm_base_listener, nullptr);
    } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0 &&
               version >= output_manager_version) {
        wl.output_manager =
            static_cast<zxdg_output_manager_v1*>(bind(zxdg_output_manager_v1_interface, output_manager_version));
        describe_outputs();
    } else if (std::strcmp(interface, wp_viewporter_interface.name) == 0) {
        wl.viewporter = static_cast<wp_viewporter*>(bind(wp_viewporter_interface, 1));
    } else if (std::strcmp(interface, wp_fractional_scale_manager_v1_interface.name) == 0) {
        wl.fractional_scale_manager =
            static_cast<wp_fractional_scale_manager_v1*>(bind(wp_fractional_scale_manager_v1_interface, 1));
    } else if (std::strcmp(interface, wl_output_interface.name) == 0 && version >= output_version) {
        add_output(name, static_cast<wl_output*>(bind(wl_output_interface, output_name_version)));
    }
}

void global_removed(void*, wl_registry*, std::uint32_t name) { remove_output(name); }

const wl_registry_listener registry_listener{global_added, global_removed};

}  // namespace

namespace {
bool loss_reported_by_parent = false;
}  // namespace

void leave_loss_report_to_parent() { loss_reported_by_parent = true; }

void connection_lost() {
    if (loss_reported_by_parent) _exit(255);
    const char* name = std::getenv("WAYLAND_DISPLAY");
    const int error = wl.display != nullptr ? wl_display_get_error(wl.display) : 0;
    std::fprintf(stderr, "vellomar: lost the connection to the Wayland compositor %s%s\n", name != nullptr ? name : "",
                 error == EPROTO ? " (it reported a protocol error)" : "");
    // As for a lost X server: the static destructors and the GL driver's clean-up would run
    // against a compositor that is gone while the pacing thread runs on.
    _exit(255);
}

void roundtrip() {
    if (wl_display_roundtrip(wl.display) < 0) connection_lost();
}

bool connect() {
    if (wl.display != nullptr) return true;
    wl.display = wl_display_connect(nullptr);
    if (wl.display == nullptr) return false;
    watch_connection();
    linux_host::watch_end_signals(end_all_windows);
    wl.registry = wl_display_get_registry(wl.display);
    wl_registry_add_listener(wl.registry, &registry_listener, nullptr);
    // The globals, then what the outputs say of themselves.
    roundtrip();
    roundtrip();
    return true;
}

void sync() { roundtrip(); }

}  // namespace wayland

namespace platform {

void exit_process(std::int32_t code) {
    // Requests still buffered, such as the end of the saver's surface, go out first.
    if (wayland::wl.display != nullptr) wl_display_flush(wayland::wl.display);
    std::exit(code);
}

}  // namespace platform
