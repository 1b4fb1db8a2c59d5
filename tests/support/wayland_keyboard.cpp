// A keyboard device for a headless seat, through the virtual-keyboard protocol: `wayland_keyboard
// COMMANDS DONE` makes the device with xkbcommon's default keymap, writes "ready" to the file
// DONE, then reads commands from the pipe COMMANDS: "press CODE" holds down the key of that evdev
// code, "release CODE" lets it go. Once the compositor has handled each, it adds a line to DONE.
// Unlike wtype's, whose device comes and goes with each run, this device lives as long as the
// program, so that a key can stay down while the saver starts.
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "virtual-keyboard-unstable-v1-client.h"

namespace {

wl_seat* seat = nullptr;
zwp_virtual_keyboard_manager_v1* manager = nullptr;

void global_added(void*, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && seat == nullptr) {
        seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
        manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    }
}
void global_removed(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener registry_listener{global_added, global_removed};

std::uint32_t now_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::uint32_t>(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

// The compositor wants the keymap as a file it can map: xkbcommon's default one (evdev, pc105, us).
bool send_keymap(zwp_virtual_keyboard_v1* keyboard) {
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xkb_keymap* keymap = context == nullptr ? nullptr
                                            : xkb_keymap_new_from_names(context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS);
    char* text = keymap == nullptr ? nullptr : xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    if (text == nullptr) return false;
    const std::size_t size = std::strlen(text) + 1;
    const int fd = memfd_create("keymap", MFD_CLOEXEC);
    const bool written = fd >= 0 && write(fd, text, size) == static_cast<ssize_t>(size);
    if (written) zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, size);
    if (fd >= 0) close(fd);
    std::free(text);
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    return written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: wayland_keyboard COMMANDS DONE\n");
        return 2;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "wayland_keyboard: no compositor\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, nullptr);
    wl_display_roundtrip(display);
    if (manager == nullptr || seat == nullptr) {
        std::fprintf(stderr, "wayland_keyboard: the compositor offers no virtual keyboards\n");
        return 1;
    }
    zwp_virtual_keyboard_v1* keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager, seat);
    if (!send_keymap(keyboard) || wl_display_roundtrip(display) < 0) return 1;
    std::ofstream(argv[2]) << "ready\n";
    // Read and written, so that the pipe never reads as ended while no test writes to it.
    std::fstream commands(argv[1], std::ios::in | std::ios::out);
    for (std::string how; commands >> how;) {
        std::uint32_t code = 0;
        commands >> code;
        if (how != "press" && how != "release") return 2;
        zwp_virtual_keyboard_v1_key(keyboard, now_ms(), code,
                                    how == "press" ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
        if (wl_display_roundtrip(display) < 0) return 1;
        std::ofstream(argv[2], std::ios::app) << how << "\n";
    }
    return 0;
}
