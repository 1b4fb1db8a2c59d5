// The connection to the compositor, its globals, and the outputs with their names and scales.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/wayland/wayland_backend.h"
#include "platform/wayland/wayland_state.h"

namespace wayland {

// The backend's one connection state, shared by every Wayland source file; the registry handlers
// below fill in its globals and outputs.
connection wl;

namespace {

// The versions this backend speaks; a compositor may offer newer ones.
constexpr std::uint32_t compositor_version = 4;   // wl_surface.damage_buffer
constexpr std::uint32_t seat_version = 5;
constexpr std::uint32_t output_version = 2;       // wl_output.scale and done
constexpr std::uint32_t output_manager_version = 2;  // zxdg_output_v1.name

// Binds at the lower of the offered and wanted versions: a compositor offering wl_compositor 6 is
// bound at 4, one offering 3 at 3.
std::uint32_t usable(std::uint32_t offered, std::uint32_t wanted) { return std::min(offered, wanted); }

void output_geometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                     const char*, const char*, std::int32_t) {}
// Only the current mode is kept; other modes the output lists are ignored.
void output_mode(void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height, std::int32_t) {
    auto* output = static_cast<output_record*>(data);
    if ((flags & WL_OUTPUT_MODE_CURRENT) != 0) {
        output->mode_width = width;
        output->mode_height = height;
    }
}
void output_done(void*, wl_output*) {}
// A factor below one, such as 0 or -2, is stored as 1.
void output_scale(void* data, wl_output*, std::int32_t factor) {
    static_cast<output_record*>(data)->scale = std::max(factor, 1);
}
// name and description come from version 4 on; xdg-output names the output instead.
const wl_output_listener output_listener{output_geometry, output_mode, output_done, output_scale, nullptr, nullptr};

void description_position(void*, zxdg_output_v1*, std::int32_t, std::int32_t) {}
// xdg-output's size is in surface coordinates, already divided by any scale.
void description_size(void* data, zxdg_output_v1*, std::int32_t width, std::int32_t height) {
    auto* output = static_cast<output_record*>(data);
    output->logical_width = width;
    output->logical_height = height;
}
void description_done(void*, zxdg_output_v1*) {}
void description_name(void* data, zxdg_output_v1*, const char* name) { static_cast<output_record*>(data)->name = name; }
void description_text(void*, zxdg_output_v1*, const char*) {}
const zxdg_output_v1_listener description_listener{description_position, description_size, description_done,
                                                   description_name, description_text};

// Asks xdg-output for a description at most once per output, and only once the manager is bound.
// The record's address is the listener's data, which is why records are held by unique_ptr and
// stay put when the vector grows.
void describe(output_record& output) {
    if (wl.output_manager != nullptr && output.description == nullptr) {
        output.description = zxdg_output_manager_v1_get_xdg_output(wl.output_manager, output.output);
        zxdg_output_v1_add_listener(output.description, &description_listener, &output);
    }
}

// Answering each ping keeps the compositor from treating the client as unresponsive.
void wm_base_ping(void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); }
const xdg_wm_base_listener wm_base_listener{wm_base_ping};

// Only the first seat is bound. Output managers below version 2 and outputs below version 2 are
// not bound at all.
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
    } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0 && version >= output_manager_version) {
        wl.output_manager =
            static_cast<zxdg_output_manager_v1*>(bind(zxdg_output_manager_v1_interface, output_manager_version));
        for (auto& output : wl.outputs) describe(*output);
    } else if (std::strcmp(interface, wl_output_interface.name) == 0 && version >= output_version) {
        auto output = std::make_unique<output_record>();
        output->global = name;
        output->output = static_cast<wl_output*>(bind(wl_output_interface, output_version));
        wl_output_add_listener(output->output, &output_listener, output.get());
        describe(*output);
        wl.outputs.push_back(std::move(output));
    }
}

// Only outputs are tracked for removal. A removed output's description and proxy are released
// before its record is destroyed with the unique_ptr.
void global_removed(void*, wl_registry*, std::uint32_t name) {
    std::erase_if(wl.outputs, [name](const std::unique_ptr<output_record>& output) {
        if (output->global != name) return false;
        if (output->description != nullptr) zxdg_output_v1_destroy(output->description);
        wl_output_release(output->output);
        return true;
    });
}

const wl_registry_listener registry_listener{global_added, global_removed};

}  // namespace

namespace {
bool loss_reported_by_supervisor = false;
}  // namespace

void leave_loss_report_to_supervisor() { loss_reported_by_supervisor = true; }

// Never returns. When the supervisor reports the loss, this exits at once without printing
// anything. Otherwise it names the display from WAYLAND_DISPLAY and says whether the compositor
// reported a protocol error.
void connection_lost() {
    if (loss_reported_by_supervisor) _exit(255);
    const char* name = std::getenv("WAYLAND_DISPLAY");
    const int error = wl.display != nullptr ? wl_display_get_error(wl.display) : 0;
    std::fprintf(stderr, "vellomar: lost the connection to the Wayland compositor %s%s\n", name != nullptr ? name : "",
                 error == EPROTO ? " (it reported a protocol error)" : "");
    // As for a lost X server: the static destructors and the GL driver's clean-up would run
    // against a compositor that is gone while the pacing thread runs on.
    _exit(255);
}

// Handles whatever has arrived without blocking. A failed flush with EAGAIN means the socket is
// full, and the rest goes out at a later flush.
void dispatch_pending() {
    if (wl_display_flush(wl.display) < 0 && errno != EAGAIN) connection_lost();
    // prepare_read fails while events are queued, so they are dispatched until the queue is empty.
    // After it succeeds, exactly one of read_events or cancel_read must follow.
    while (wl_display_prepare_read(wl.display) != 0) {
        if (wl_display_dispatch_pending(wl.display) < 0) connection_lost();
    }
    pollfd readable{wl_display_get_fd(wl.display), POLLIN, 0};
    // A zero timeout: reads only if the socket is readable now, else gives up the prepared read.
    if (poll(&readable, 1, 0) > 0) {
        if (wl_display_read_events(wl.display) < 0) connection_lost();
    } else {
        wl_display_cancel_read(wl.display);
    }
    if (wl_display_dispatch_pending(wl.display) < 0) connection_lost();
    // What the handlers asked, such as binding a new output, goes out before anyone waits.
    if (wl_display_flush(wl.display) < 0 && errno != EAGAIN) connection_lost();
}

void roundtrip() {
    if (wl_display_roundtrip(wl.display) < 0) connection_lost();
}

// Searches by name on each call, so an output named after bind_output was called is found later.
// Returns null when no output carries the name.
output_record* bound_output() {
    for (auto& output : wl.outputs) {
        if (output->name == wl.bound_output) return output.get();
    }
    return nullptr;
}

// Repeated calls keep the first connection. A null name makes libwayland use WAYLAND_DISPLAY.
bool connect() {
    if (wl.display != nullptr) return true;
    wl.display = wl_display_connect(nullptr);
    if (wl.display == nullptr) return false;
    wl.registry = wl_display_get_registry(wl.display);
    wl_registry_add_listener(wl.registry, &registry_listener, nullptr);
    // The globals, then what the outputs say of themselves.
    roundtrip();
    // The first roundtrip brings the globals, and binding them sends requests. This second one
    // brings back the outputs' modes, scales and xdg-output names.
    roundtrip();
    return true;
}

bool has_layer_shell() { return wl.layer_shell != nullptr; }
bool has_xdg_shell() { return wl.wm_base != nullptr; }

// Outputs without a name yet are left out, since they cannot be bound by name.
std::vector<output_description> outputs() {
    std::vector<output_description> described;
    for (const auto& output : wl.outputs) {
        if (!output->name.empty()) {
            described.push_back({output->name, output->logical_width, output->logical_height, output->scale});
        }
    }
    return described;
}

// The name is kept even when no output has it yet; the result only says whether one has it now.
bool bind_output(const std::string& name) {
    wl.bound_output = name;
    return bound_output() != nullptr;
}

// The connection's descriptor, to wait on before calling dispatch.
int connection_descriptor() { return wl_display_get_fd(wl.display); }
void dispatch() { dispatch_pending(); }
void sync() { roundtrip(); }
bool can_draw() { return egl_ready(); }

}  // namespace wayland
