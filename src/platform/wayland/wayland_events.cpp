// The message queue and the timers, kept here and waited for with one poll on the connection;
// the seat's input, translated into the queue (wayland_input_translation).
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/messages.h"
#include "platform/wayland/wayland_state.h"

namespace wayland {

queue_state queue;

namespace {

window_record* input_record() { return record_of(queue.input_window); }

// Input counts only over the saver's own surface.
bool over_saver(wl_surface* surface) {
    const window_record* record = input_record();
    return record != nullptr && record->state == life::alive && surface != nullptr && surface == record->surface;
}

void apply_cursor() {
    if (queue.cursor_hidden && wl.pointer != nullptr && queue.pointer_surface != nullptr) {
        wl_pointer_set_cursor(wl.pointer, queue.pointer_serial, nullptr, 0, 0);
    }
}

void pointer_enter(void*, wl_pointer*, std::uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
    if (!over_saver(surface)) return;
    queue.pointer_surface = surface;
    queue.pointer_serial = serial;
    apply_cursor();
    queue_input({input_event::kind::pointer_enter, wl_fixed_to_double(x), wl_fixed_to_double(y), 0, false});
}
void pointer_leave(void*, wl_pointer*, std::uint32_t, wl_surface* surface) {
    if (surface != queue.pointer_surface) return;
    queue.pointer_surface = nullptr;
    queue_input({input_event::kind::pointer_leave, 0, 0, 0, false});
}
void pointer_motion(void*, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
    if (queue.pointer_surface == nullptr) return;
    queue_input({input_event::kind::pointer_motion, wl_fixed_to_double(x), wl_fixed_to_double(y), 0, false});
}
void pointer_button(void*, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t button, std::uint32_t state) {
    if (queue.pointer_surface == nullptr) return;
    queue_input({input_event::kind::pointer_button, 0, 0, button, state == WL_POINTER_BUTTON_STATE_PRESSED});
}
void pointer_axis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
void pointer_frame(void*, wl_pointer*) {}
void pointer_axis_source(void*, wl_pointer*, std::uint32_t) {}
void pointer_axis_stop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
void pointer_axis_discrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
const wl_pointer_listener pointer_listener{pointer_enter, pointer_leave, pointer_motion, pointer_button,
                                           pointer_axis, pointer_frame, pointer_axis_source, pointer_axis_stop,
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
        queue.pointer_surface = nullptr;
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

// Messages for a window that is gone are dropped, as the platform drops them.
bool deliverable(const platform::message& m) {
    const window_record* record = record_of(m.window);
    return m.window == 0 || (record != nullptr && record->state != life::gone);
}

timer* earliest_timer() {
    const auto it = std::min_element(queue.timers.begin(), queue.timers.end(),
                                     [](const timer& a, const timer& b) { return a.due < b.due; });
    return it == queue.timers.end() ? nullptr : &*it;
}

// Waits until the connection has something or the time is up.
void wait_for_compositor(int milliseconds) {
    while (wl_display_prepare_read(wl.display) != 0) {
        if (wl_display_dispatch_pending(wl.display) < 0) connection_lost();
    }
    if (wl_display_flush(wl.display) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(wl.display);
        connection_lost();
    }
    pollfd connection_fd{wl_display_get_fd(wl.display), POLLIN, 0};
    if (poll(&connection_fd, 1, milliseconds) > 0) {
        if (wl_display_read_events(wl.display) < 0) connection_lost();
    } else {
        wl_display_cancel_read(wl.display);
    }
    if (wl_display_dispatch_pending(wl.display) < 0) connection_lost();
}

}  // namespace

void watch_seat(wl_seat* seat) { wl_seat_add_listener(seat, &seat_listener, nullptr); }

void queue_input(const input_event& event) {
    const window_record* record = input_record();
    const std::int32_t scale = record != nullptr ? record->scale : 1;
    for (const platform::message& m : translate_input(event, queue.input, queue.input_window, scale)) {
        queue.messages.push_back(m);
    }
}

}  // namespace wayland

namespace platform {

using wayland::queue;
using wayland::wl;

bool get_message(message& out) {
    using steady = std::chrono::steady_clock;
    for (;;) {
        while (!queue.messages.empty()) {
            out = queue.messages.front();
            queue.messages.pop_front();
            if (wayland::deliverable(out)) return true;
        }
        if (queue.quit) {
            out = {0, msg::WM_QUIT, static_cast<wparam>(static_cast<std::intptr_t>(*queue.quit)), 0};
            queue.quit.reset();
            return false;
        }
        if (wl.display != nullptr) {
            wayland::dispatch_pending();
            if (!queue.messages.empty()) continue;
        }
        // Timers come last, as on the platform, and a late one fires once, not once per period.
        const steady::time_point now = steady::now();
        wayland::timer* next = wayland::earliest_timer();
        if (next != nullptr && next->due <= now) {
            next->due = now + next->interval;
            out = {next->window, msg::WM_TIMER, next->id, 0};
            return true;
        }
        const int wait = next == nullptr
                             ? -1
                             : static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(next->due - now).count());
        if (wl.display != nullptr) {
            wayland::wait_for_compositor(wait);
        } else {
            poll(nullptr, 0, wait);
        }
    }
}

void translate_message(const message&) {}

lresult dispatch_message(const message& m) {
    wayland::window_record* record = wayland::record_of(m.window);
    if (record == nullptr || record->state == wayland::life::gone) return 0;
    return record->procedure(m.window, m.number, m.w, m.l);
}

// Only the saver's own windows have a queue here; what is meant for others is dropped.
void post_message(window_handle window, std::uint32_t number, wparam w, lparam l) {
    const wayland::window_record* record = wayland::record_of(window);
    if (window == 0 || (record != nullptr && record->state != wayland::life::gone && record->procedure != nullptr)) {
        queue.messages.push_back({window, number, w, l});
    }
}

lresult send_message(window_handle window, std::uint32_t number, wparam w, lparam l) {
    const wayland::window_record* record = wayland::record_of(window);
    if (record == nullptr || record->state == wayland::life::gone || record->procedure == nullptr) return 0;
    return record->procedure(window, number, w, l);
}

bool peek_remove_message(window_handle window, std::uint32_t first, std::uint32_t last) {
    const auto match = std::find_if(queue.messages.begin(), queue.messages.end(), [&](const message& m) {
        return (window == 0 || m.window == window) && m.number >= first && m.number <= last;
    });
    if (match != queue.messages.end()) {
        queue.messages.erase(match);
        return true;
    }
    if (msg::WM_TIMER < first || msg::WM_TIMER > last) return false;
    const auto now = std::chrono::steady_clock::now();
    for (wayland::timer& t : queue.timers) {
        if ((window == 0 || t.window == window) && t.due <= now) {
            t.due = now + t.interval;
            return true;
        }
    }
    return false;
}

void post_quit_message(std::int32_t code) { queue.quit = code; }

void set_timer(window_handle window, std::uintptr_t id, std::uint32_t milliseconds) {
    const std::chrono::milliseconds interval(milliseconds);
    for (wayland::timer& t : queue.timers) {
        if (t.window == window && t.id == id) {
            t.interval = interval;
            t.due = std::chrono::steady_clock::now() + interval;
            return;
        }
    }
    queue.timers.push_back({window, id, interval, std::chrono::steady_clock::now() + interval});
}

void kill_timer(window_handle window, std::uintptr_t id) {
    std::erase_if(queue.timers, [&](const wayland::timer& t) { return t.window == window && t.id == id; });
}

// Relative to where the pointer entered the saver's surface first (wayland_input_translation.h).
point cursor_position() { return wayland::pointer_offset(queue.input); }

void hide_cursor() {
    queue.cursor_hidden = true;
    wayland::apply_cursor();
}

}  // namespace platform
