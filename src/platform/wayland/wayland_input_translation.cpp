// What the Wayland backend makes of the seat's input (wayland_input_translation.h).
//  [~] emulated: the platform's input messages from the seat's: keys (Alt makes a system key,
//      wparam the X key code, as on the X11 backend), the three buttons, motion, the pointer's
//      return over the surface; the compositor's close request as WM_CLOSE; the pointer's
//      position as its offset from where it first entered
//  [ ] none: the wheel and the other buttons, key and button releases, the pointer leaving
#include "platform/wayland/wayland_input_translation.h"

#include <cmath>

#include "platform/messages.h"

namespace wayland {

namespace {

// Client coordinates packed as Windows does: x in the low 16 bits, y in the high 16.
platform::lparam client_point(const input_state& state, double scale) {
    // The state holds only positions that passed position(), so the product fits 64 bits.
    const auto pixel = [scale](double v) {
        return static_cast<std::uint32_t>(static_cast<std::int64_t>(std::floor(v * scale)));
    };
    const std::uint32_t low = pixel(state.x) & 0xFFFFu;
    const std::uint32_t high = pixel(state.y) & 0xFFFFu;
    return static_cast<platform::lparam>(static_cast<std::int32_t>(low | high << 16));
}

std::uint32_t button_message(std::uint32_t code) {
    switch (code) {
    case button_left:
        return msg::WM_LBUTTONDOWN;
    case button_middle:
        return msg::WM_MBUTTONDOWN;
    case button_right:
        return msg::WM_RBUTTONDOWN;
    default:
        // Side and extra buttons; the wheel comes as axis events, which are not translated.
        return 0;
    }
}

// Compositors send fixed-point values of 24.8 bits; anything else is not a position.
bool position(double v) { return std::isfinite(v) && std::fabs(v) < 8388608.0; }

}  // namespace

std::vector<platform::message> translate_input(const input_event& event, input_state& state,
                                               platform::window_handle saver, double scale) {
    if (saver == 0) return {};
    switch (event.what) {
    case input_event::kind::pointer_enter:
        if (!position(event.x) || !position(event.y)) break;
        if (!state.entered) {
            state.entered = true;
            state.origin_x = event.x;
            state.origin_y = event.y;
        }
        state.x = event.x;
        state.y = event.y;
        // Where the pointer comes back, it may have moved while away.
        return {{saver, msg::WM_MOUSEMOVE, 0, client_point(state, scale)}};
    case input_event::kind::pointer_leave:
        break;
    case input_event::kind::pointer_motion:
        // Motion comes only between enter and leave.
        if (!state.entered || !position(event.x) || !position(event.y)) break;
        state.x = event.x;
        state.y = event.y;
        return {{saver, msg::WM_MOUSEMOVE, 0, client_point(state, scale)}};
    case input_event::kind::pointer_button: {
        const std::uint32_t number = button_message(event.code);
        if (!event.pressed || number == 0) break;
        return {{saver, number, 0, client_point(state, scale)}};
    }
    case input_event::kind::key:
        if (!event.pressed) break;
        // Alt held makes it a system key, as on Windows.
        return {{saver, (state.modifiers & alt_mask) != 0 ? msg::WM_SYSKEYDOWN : msg::WM_KEYDOWN,
                 event.code + x_keycode_offset, 0}};
    case input_event::kind::modifiers:
        state.modifiers = event.code;
        break;
    case input_event::kind::close:
        return {{saver, msg::WM_CLOSE, 0, 0}};
    }
    return {};
}

platform::point pointer_offset(const input_state& state) {
    return {static_cast<std::int32_t>(std::lround(state.x - state.origin_x)),
            static_cast<std::int32_t>(std::lround(state.y - state.origin_y))};
}

}  // namespace wayland
