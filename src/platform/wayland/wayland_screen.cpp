// The Wayland backend's outputs and screen metrics. Each saver process covers one output, the one
// it is bound to; the supervisor (programs/wayland/) gives each output a process.
//  [x] real: the outputs, with their names (xdg-output's, else wl_output's own), sizes in surface
//      coordinates and scales
//  [~] emulated: where the compositor has no xdg-output, the size is the mode's over the scale, and
//      an output without a name of its own (wl_output before version 4) is named by its global,
//      which every client of the compositor sees alike
//  [~] emulated: the virtual screen and the screen's clip box, both the bound output, in pixels
//      (its mode's at a fractional scale), at (0, 0)
//  [ ] none: every other system metric (0)
#include <algorithm>
#include <cmath>
#include <string>

#include "platform/platform.h"
#include "platform/wayland/wayland_backend.h"
#include "platform/wayland/wayland_state.h"
#include "platform/window_styles.h"

namespace wayland {

namespace {

void output_geometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                     const char*, const char*, std::int32_t) {}
void output_mode(void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height, std::int32_t) {
    auto* output = static_cast<output_record*>(data);
    if ((flags & WL_OUTPUT_MODE_CURRENT) != 0) {
        output->mode_width = width;
        output->mode_height = height;
    }
}
// Every property of a new or changed output has come by its done.
void output_done(void* data, wl_output*) {
    if (wl.output_manager != nullptr) return;
    auto* output = static_cast<output_record*>(data);
    output->name = !output->own_name.empty() ? output->own_name : "output-" + std::to_string(output->global);
    output->logical_width = output->mode_width / output->scale;
    output->logical_height = output->mode_height / output->scale;
}
void output_scale(void* data, wl_output*, std::int32_t factor) {
    static_cast<output_record*>(data)->scale = std::max(factor, 1);
}
void output_name(void* data, wl_output*, const char* name) { static_cast<output_record*>(data)->own_name = name; }
void output_text(void*, wl_output*, const char*) {}
const wl_output_listener output_listener{output_geometry, output_mode, output_done,
                                         output_scale,    output_name, output_text};

void description_position(void*, zxdg_output_v1*, std::int32_t, std::int32_t) {}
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

void describe(output_record& output) {
    if (wl.output_manager != nullptr && output.description == nullptr) {
        output.description = zxdg_output_manager_v1_get_xdg_output(wl.output_manager, output.output);
        zxdg_output_v1_add_listener(output.description, &description_listener, &output);
    }
}

}  // namespace

void add_output(std::uint32_t global, wl_output* bound) {
    auto output = std::make_unique<output_record>();
    output->global = global;
    output->output = bound;
    wl_output_add_listener(output->output, &output_listener, output.get());
    describe(*output);
    wl.outputs.push_back(std::move(output));
}

void remove_output(std::uint32_t global) {
    std::erase_if(wl.outputs, [global](const std::unique_ptr<output_record>& output) {
        if (output->global != global) return false;
        if (output->description != nullptr) zxdg_output_v1_destroy(output->description);
        wl_output_release(output->output);
        return true;
    });
}

void describe_outputs() {
    for (auto& output : wl.outputs) describe(*output);
}

output_record* bound_output() {
    for (auto& output : wl.outputs) {
        if (output->name == wl.bound_output) return output.get();
    }
    return nullptr;
}

std::vector<output_description> outputs() {
    std::vector<output_description> described;
    for (const auto& output : wl.outputs) {
        if (!output->name.empty()) {
            described.push_back({output->name, output->logical_width, output->logical_height, output->scale});
        }
    }
    return described;
}

bool fractional_scaling() { return wl.viewporter != nullptr && wl.fractional_scale_manager != nullptr; }

double output_pixel_ratio(const output_record& output) {
    const std::int32_t logical = std::max(output.logical_width, output.logical_height);
    if (!fractional_scaling() || logical <= 0 || output.mode_width <= 0) return output.scale;
    // The larger sides, so that an output turned by 90 degrees compares alike.
    return static_cast<double>(std::max(output.mode_width, output.mode_height)) / logical;
}

std::int32_t output_pixel_width(const output_record& output) {
    return static_cast<std::int32_t>(std::lround(output.logical_width * output_pixel_ratio(output)));
}

std::int32_t output_pixel_height(const output_record& output) {
    return static_cast<std::int32_t>(std::lround(output.logical_height * output_pixel_ratio(output)));
}

bool bind_output(const std::string& name) {
    wl.bound_output = name;
    return bound_output() != nullptr;
}

}  // namespace wayland

namespace platform {

// The virtual screen of this process is its output, in pixels.
std::int32_t system_metric(std::int32_t index) {
    const wayland::output_record* output = wayland::bound_output();
    if (output == nullptr) return 0;
    switch (index) {
    case styles::SM_CXVIRTUALSCREEN:
        return wayland::output_pixel_width(*output);
    case styles::SM_CYVIRTUALSCREEN:
        return wayland::output_pixel_height(*output);
    default:
        return 0;
    }
}

rectangle screen_clip_box() {
    return {0, 0, system_metric(styles::SM_CXVIRTUALSCREEN), system_metric(styles::SM_CYVIRTUALSCREEN)};
}

}  // namespace platform
