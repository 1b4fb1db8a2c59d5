// The Wayland backend's windows: the records of the saver's windows, whether a surface of their
// own (wayland_shell.cpp) or drawn on the surface of the window they are made in. Handles count
// from 1.
//  [x] real: windows full screen on the bound output, and windows drawn in the surface of a
//      window of the process (a background or an own window)
//  [~] emulated: window classes and the destruction's messages, as the platform sends them;
//      sending and dispatching, which call the class's procedure; which windows take messages
//      (those with a procedure, until they are gone), for the message loop; the client size, in
//      the buffer's pixels
//  [ ] none: find_window (one saver per process), foreground windows (the compositor decides
//      focus; the overlay layer has the keyboard already), dialogs (-1, as a missing template)
#include <map>
#include <string>
#include <vector>

#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/posix/message_loop.h"
#include "platform/wayland/wayland_backend.h"
#include "platform/wayland/wayland_state.h"
#include "platform/window_styles.h"

namespace wayland {

std::map<platform::window_handle, window_record> windows;

namespace {

std::map<std::string, platform::window_procedure> classes;
platform::window_handle next_handle = 1;

}  // namespace

window_record* record_of(platform::window_handle window) {
    const auto it = windows.find(window);
    return it == windows.end() ? nullptr : &it->second;
}

platform::window_handle new_record(role kind) {
    const platform::window_handle handle = next_handle++;
    window_record& record = windows[handle];
    record.kind = kind;
    return handle;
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
    posix_host::main_messages().kill_timers_of(window);
    if (input_seat.window == window) input_seat.window = 0;
    if (wl.display != nullptr) wl_display_flush(wl.display);
}

// The saver's windows only: the surface of -window that one is drawn in goes with the process.
void end_all_windows() {
    std::vector<platform::window_handle> alive;
    for (const auto& [handle, record] : windows) {
        if (record.state == life::alive && record.procedure != nullptr) alive.push_back(handle);
    }
    for (const platform::window_handle handle : alive) destroy_window(handle);
}

}  // namespace wayland

namespace posix_host {

bool takes_messages(platform::window_handle window) {
    const wayland::window_record* record = wayland::record_of(window);
    return record != nullptr && record->state != wayland::life::gone && record->procedure != nullptr;
}

}  // namespace posix_host

namespace platform {

bool register_window_class(const window_class& description) {
    return wayland::classes.emplace(description.name, description.procedure).second;
}

window_handle create_window(std::uint32_t, const char* class_name, const char*, std::uint32_t style, std::int32_t,
                            std::int32_t, std::int32_t, std::int32_t, window_handle parent, instance_handle) {
    const auto found = wayland::classes.find(class_name);
    if (found == wayland::classes.end() || !wayland::connect()) return 0;
    if (!wayland::egl_ready()) return 0;

    window_handle handle = 0;
    const bool full_screen = parent == 0 && (style & styles::WS_POPUP) != 0;
    if (full_screen) {
        handle = wayland::open_full_screen();
        // Nothing is shown, which is no success; open_full_screen has said why.
        if (handle == 0) exit_process(255);
        wayland::input_seat.window = handle;
    } else {
        const wayland::window_record* frame = wayland::record_of(parent);
        if (frame == nullptr || frame->state != wayland::life::alive || frame->kind == wayland::role::drawn_in)
            return 0;
        handle = wayland::new_record(wayland::role::drawn_in);
        wayland::window_record& record = wayland::windows[handle];
        record.parent = parent;
        record.surface = frame->surface;
        record.width = frame->width;
        record.height = frame->height;
        record.scale = frame->scale;
        record.pixel_width = frame->pixel_width;
        record.pixel_height = frame->pixel_height;
        record.configured = true;
    }
    wayland::window_record& record = wayland::windows[handle];
    record.procedure = found->second;
    if (record.procedure(handle, msg::WM_CREATE, 0, 0) == -1) {
        wayland::destroy_window(handle);
        return 0;
    }
    if ((style & styles::WS_VISIBLE) != 0) posix_host::main_messages().queue({handle, msg::WM_SHOWWINDOW, 1, 0});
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
    return {0, 0, record->pixel_width, record->pixel_height};
}

// There are no dialog templates.
std::int32_t show_dialog(instance_handle, std::uint32_t, window_handle, dialog_procedure) { return -1; }

lresult default_window_procedure(window_handle window, std::uint32_t number, wparam, lparam) {
    if (number == msg::WM_CLOSE) wayland::destroy_window(window);
    return 0;
}

lresult dispatch_message(const message& m) {
    wayland::window_record* record = wayland::record_of(m.window);
    if (record == nullptr || record->state == wayland::life::gone) return 0;
    return record->procedure(m.window, m.number, m.w, m.l);
}

lresult send_message(window_handle window, std::uint32_t number, wparam w, lparam l) {
    const wayland::window_record* record = wayland::record_of(window);
    if (record == nullptr || record->state == wayland::life::gone || record->procedure == nullptr) return 0;
    return record->procedure(window, number, w, l);
}

}  // namespace platform
