#pragma once
// What the Wayland backend makes of the seat's input on a saver surface: the saver's messages,
// and the pointer position that cursor_position reports. Pure, so that the table can be checked
// without a compositor (and fuzzed). The X11 backend's counterpart is x11_input_translation.h.
//  [~] emulated: the seat's input as the platform's input messages, and the pointer's position
//      on the screen, which Wayland does not give (below; the table:
//      wayland_input_translation.cpp)
//
// Wayland gives no global pointer position, only one relative to a surface while the pointer is
// over it. The position reported is therefore relative to where the pointer first entered the
// saver's surface, in surface coordinates, so that "moved more than 4 pixels" means moved from
// there. Before it enters, the pointer stands at that origin.
#include <cstdint>
#include <vector>

#include "platform/platform.h"

namespace wayland {

struct input_event {
    enum class kind {
        pointer_enter,  // x, y: where, in surface coordinates
        pointer_leave,
        pointer_motion,  // x, y
        pointer_button,  // code: a Linux input event code (BTN_LEFT...); pressed
        key,             // code: a Linux input event code (KEY_A...); pressed
        modifiers,       // code: the depressed modifiers, as xkb's mask
        close,           // the compositor's close request, or the surface taken away
    };
    kind what = kind::pointer_motion;
    double x = 0;
    double y = 0;
    std::uint32_t code = 0;
    bool pressed = false;
};

struct input_state {
    bool entered = false;  // the pointer has been over the surface once
    double origin_x = 0;   // where it entered first
    double origin_y = 0;
    double x = 0;  // where it is now
    double y = 0;
    std::uint32_t modifiers = 0;
};

// Evdev codes of the buttons the saver knows (linux/input-event-codes.h).
inline constexpr std::uint32_t button_left = 0x110;
inline constexpr std::uint32_t button_right = 0x111;
inline constexpr std::uint32_t button_middle = 0x112;
// Mod1 (Alt) in the modifier mask of xkb's usual keymaps, as in X11's Mod1Mask.
inline constexpr std::uint32_t alt_mask = 1u << 3;
// X key codes are the evdev codes plus 8; wparam carries the key as on the X11 backend.
inline constexpr std::uint32_t x_keycode_offset = 8;

// scale: buffer pixels per surface coordinate (1.5 at a fractional scale); client coordinates in
// messages are in pixels.
std::vector<platform::message> translate_input(const input_event& event, input_state& state,
                                               platform::window_handle saver, double scale);

// The pointer's offset from where it entered first, rounded to whole surface coordinates.
platform::point pointer_offset(const input_state& state);

}  // namespace wayland
