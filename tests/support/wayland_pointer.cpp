// A pointer device for a headless seat, through the virtual-pointer protocol: `wayland_pointer
// COMMANDS DONE` makes the device, writes "ready" to the file DONE, then reads commands from the
// pipe COMMANDS: "absolute X Y WIDTH HEIGHT" puts the pointer at X, Y of a layout WIDTH by
// HEIGHT, "relative DX DY" moves it by DX, DY, "click CODE" presses and releases the button of that
// evdev code. Once the compositor has handled each, it adds a line to DONE. The device lives as long as the program, so
// that the seat keeps its pointer.
#include <time.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "wlr-virtual-pointer-unstable-v1-client.h"

namespace {

wl_seat* seat = nullptr;
zwlr_virtual_pointer_manager_v1* manager = nullptr;

void global_added(void*, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && seat == nullptr) {
        seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
        manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    }
}
void global_removed(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener registry_listener{global_added, global_removed};

std::uint32_t now_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::uint32_t>(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: wayland_pointer COMMANDS DONE\n");
        return 2;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "wayland_pointer: no compositor\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, nullptr);
    wl_display_roundtrip(display);
    if (manager == nullptr) {
        std::fprintf(stderr, "wayland_pointer: the compositor offers no virtual pointers\n");
        return 1;
    }
    zwlr_virtual_pointer_v1* pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, seat);
    if (wl_display_roundtrip(display) < 0) return 1;
    std::ofstream(argv[2]) << "ready\n";
    // Read and written, so that the pipe never reads as ended while no test writes to it.
    std::fstream commands(argv[1], std::ios::in | std::ios::out);
    for (std::string how; commands >> how;) {
        if (how == "absolute") {
            std::uint32_t x = 0, y = 0, width = 0, height = 0;
            commands >> x >> y >> width >> height;
            zwlr_virtual_pointer_v1_motion_absolute(pointer, now_ms(), x, y, width, height);
        } else if (how == "relative") {
            int dx = 0, dy = 0;
            commands >> dx >> dy;
            zwlr_virtual_pointer_v1_motion(pointer, now_ms(), wl_fixed_from_int(dx), wl_fixed_from_int(dy));
        } else if (how == "click") {
            std::uint32_t code = 0;
            commands >> code;
            zwlr_virtual_pointer_v1_button(pointer, now_ms(), code, WL_POINTER_BUTTON_STATE_PRESSED);
            zwlr_virtual_pointer_v1_frame(pointer);
            zwlr_virtual_pointer_v1_button(pointer, now_ms(), code, WL_POINTER_BUTTON_STATE_RELEASED);
        } else {
            return 2;
        }
        zwlr_virtual_pointer_v1_frame(pointer);
        if (wl_display_roundtrip(display) < 0) return 1;
        std::ofstream(argv[2], std::ios::app) << "moved\n";
    }
    return 0;
}
