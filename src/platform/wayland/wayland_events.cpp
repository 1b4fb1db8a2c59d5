// The Wayland backend's events: the connection as a source of the event loop (display_source),
// and the seat's input. The compositor's events come through libwayland's queue, which keeps no
// timers, so the message loop (posix/message_loop) keeps the saver's messages and timers, and the
// event loop waits for whichever comes first, an event or a timer, with one poll that includes
// the connection.
//  [x] real: the seat's pointer and keyboard over the saver's surface, hiding the cursor
//      (wl_pointer.set_cursor with no surface)
//  [~] emulated: the seat's input becomes the saver's messages (wayland_input_translation),
//      queued for the saver's window that takes input; the pointer's position, which Wayland
//      gives only over a surface: its offset from where it first entered the saver's surface
#include <unistd.h>

#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/posix/message_loop.h"
#include "platform/wayland/display_source.h"
#include "platform/wayland/wayland_state.h"

namespace wayland {

seat_state input_seat;

namespace {

window_record* input_record() { return record_of(input_seat.window); }

// Input counts only over the saver's own surface.
bool over_saver(wl_surface* surface) {
    const window_record* record = input_record();
    return record != nullptr && record->state == life::alive && surface != nullptr && surface == record->surface;
}

void apply_cursor() {
    if (input_seat.cursor_hidden && wl.pointer != nullptr && input_seat.pointer_surface != nullptr) {
        wl_pointer_set_cursor(wl.pointer, input_seat.pointer_serial, nullptr, 0, 0);
    }
}

void pointer_enter(void*, wl_pointer*, std::uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
    if (!over_saver(surface)) return;
    input_seat.pointer_surface = surface;
    input_seat.pointer_serial = serial;
    apply_cursor();
    queue_input({input_event::kind::pointer_enter, wl_fixed_to_double(x), wl_fixed_to_double(y), 0, false});
}
void pointer_leave(void*, wl_pointer*, std::uint32_t, wl_surface* surface) {
    if (surface != input_seat.pointer_surface) return;
    input_seat.pointer_surface = nullptr;
    queue_input({input_event::kind::pointer_leave, 0, 0, 0, false});
}
void pointer_motion(void*, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
    if (input_seat.pointer_surface == nullptr) return;
    queue_input({input_event::kind::pointer_motion, wl_fixed_to_double(x), wl_fixed_to_double(y), 0, false});
}
void pointer_button(void*, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t button, std::uint32_t state) {
    if (input_seat.pointer_surface == nullptr) return;
    queue_input({input_event::kind::pointer_button, 0, 0, button, state == WL_POINTER_BUTTON_STATE_PRESSED});
}
void pointer_axis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
void pointer_frame(void*, wl_pointer*) {}
void pointer_axis_source(void*, wl_pointer*, std::uint32_t) {}
void pointer_axis_stop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
void pointer_axis_discrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
const wl_pointer_listener pointer_listener{pointer_enter,         pointer_leave, pointer_motion,      pointer_button,
                                           pointer_axis,          pointer_frame, pointer_axis_source, pointer_axis_stop,
                                           pointer_axis_discrete, nullptr};  // axis_value120: version 8

// The keymap is not needed: keys are passed on by their codes.
void keyboard_keymap(void*, wl_keyboard*, std::uint32_t, std::int32_t fd, std::uint32_t) { close(fd); }
wl_surface* keyboard_surface = nullptr;
void keyboard_enter(void*, wl_keyboard*, std::uint32_t, wl_surface* surface, wl_array*) {
    keyboard_surface = over_saver(surface) ? surface : nullptr;
}
// Focus that leaves is not an end here: with several outputs, each saver's surface asks for the
// keyboard and only the last one gets it.
void keyboard_leave(void*, wl_keyboard*, std::uint32_t, wl_surface*) { keyboard_surface = nullptr; }
void keyboard_key(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key, std::uint32_t state) {
    if (keyboard_surface == nullptr) return;
    queue_input({input_event::kind::key, 0, 0, key, state == WL_KEYBOARD_KEY_STATE_PRESSED});
}
void keyboard_modifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t, std::uint32_t,
                        std::uint32_t) {
    queue_input({input_event::kind::modifiers, 0, 0, depressed, false});
}
void keyboard_repeat(void*, wl_keyboard*, std::int32_t, std::int32_t) {}
const wl_keyboard_listener keyboard_listener{keyboard_keymap, keyboard_enter,     keyboard_leave,
                                             keyboard_key,    keyboard_modifiers, keyboard_repeat};

void seat_capabilities(void*, wl_seat* seat, std::uint32_t capabilities) {
    const bool pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
    const bool keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
    if (pointer && wl.pointer == nullptr) {
        wl.pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(wl.pointer, &pointer_listener, nullptr);
    } else if (!pointer && wl.pointer != nullptr) {
        wl_pointer_release(wl.pointer);
        wl.pointer = nullptr;
        input_seat.pointer_surface = nullptr;
    }
    if (keyboard && wl.keyboard == nullptr) {
        wl.keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(wl.keyboard, &keyboard_listener, nullptr);
    } else if (!keyboard && wl.keyboard != nullptr) {
        wl_keyboard_release(wl.keyboard);
        wl.keyboard = nullptr;
        keyboard_surface = nullptr;
    }
}
void seat_name(void*, wl_seat*, const char*) {}
const wl_seat_listener seat_listener{seat_capabilities, seat_name};

display_source connection_events{connection_lost};

}  // namespace

void watch_connection() {
    connection_events.watch(wl.display);
    posix_host::main_loop().add_source(connection_events);
}

void watch_seat(wl_seat* seat) { wl_seat_add_listener(seat, &seat_listener, nullptr); }

void queue_input(const input_event& event) {
    const window_record* record = input_record();
    const double scale =
        record != nullptr && record->width > 0 ? static_cast<double>(record->pixel_width) / record->width : 1.0;
    for (const platform::message& m : translate_input(event, input_seat.state, input_seat.window, scale)) {
        posix_host::main_messages().queue(m);
    }
}

}  // namespace wayland

namespace platform {

// Relative to where the pointer entered the saver's surface first (wayland_input_translation.h).
point cursor_position() { return wayland::pointer_offset(wayland::input_seat.state); }

void hide_cursor() {
    wayland::input_seat.cursor_hidden = true;
    wayland::apply_cursor();
}

}  // namespace platform
