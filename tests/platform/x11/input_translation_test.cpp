/*
 * Checks x11::translate_event, which turns one zeroed-then-filled XEvent into the platform
 * messages for it under an event_context. That context names the saver window, its parent (None
 * when full screen), and the atoms for the protocols message and its delete-window protocol. Each
 * row passes only its event and its context, and is checked alone. A second test covers
 * x11::key_tracker: note_held first records the keys already down from a 32-byte keymap, then
 * new_input is asked event by event whether each counts as fresh input, its answer depending on
 * the presses and releases seen before.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/messages.h"
#include "platform/x11/x11_input_translation.h"
#include "support/describe_messages.h"

namespace {

using support::describe;

// Arbitrary but distinct ids; stranger is neither the saver nor the parent, so events on it must
// give nothing.
constexpr Window saver = 0x400002;
constexpr Window parent = 0x20002C;
constexpr Window stranger = 0x600001;
// Made-up atom values; the rows need only that the three differ, with take_focus serving both as a
// wrong protocol and as a wrong message type.
constexpr Atom protocols = 301;
constexpr Atom delete_window = 302;
constexpr Atom take_focus = 303;
// The preview context has a parent, which lets a close request sent to that parent still reach the
// saver; full screen has None there.
constexpr x11::event_context preview_context{saver, parent, protocols, delete_window};
constexpr x11::event_context full_screen_context{saver, None, protocols, delete_window};

// keycode is fixed at 38, which every key row expects back unchanged as w, with l at 0.
XEvent key(int type, Window window, unsigned int state) {
    XEvent event{};
    event.xkey.type = type;
    event.xkey.window = window;
    event.xkey.state = state;
    event.xkey.keycode = 38;
    return event;
}

// Every button sits at (10, 20), which packs to l = 0x0014000A: 20 is 0x14 in the high half and 10
// is 0xA in the low half.
XEvent button(int type, Window window, unsigned int number) {
    XEvent event{};
    event.xbutton.type = type;
    event.xbutton.window = window;
    event.xbutton.button = number;
    event.xbutton.x = 10;
    event.xbutton.y = 20;
    return event;
}

XEvent motion(Window window, int x, int y) {
    XEvent event{};
    event.xmotion.type = MotionNotify;
    event.xmotion.window = window;
    event.xmotion.x = x;
    event.xmotion.y = y;
    return event;
}

// mode and detail decide whether a loss of focus is reported: a normal or while-grabbed loss with
// nonlinear or ancestor detail gives a message, while the grab and ungrab modes, or an inferior or
// pointer detail, give none.
XEvent focus(int type, Window window, int mode, int detail) {
    XEvent event{};
    event.xfocus.type = type;
    event.xfocus.window = window;
    event.xfocus.mode = mode;
    event.xfocus.detail = detail;
    return event;
}

// Map, unmap and destroy carry the reported window and the receiving window in separate fields of
// their union member, so both are set to the same id; Expose has only window.
XEvent structure(int type, Window window) {
    XEvent event{};
    event.type = type;
    if (type == MapNotify) {
        event.xmap.event = window;
        event.xmap.window = window;
    } else if (type == UnmapNotify) {
        event.xunmap.event = window;
        event.xunmap.window = window;
    } else if (type == DestroyNotify) {
        event.xdestroywindow.event = window;
        event.xdestroywindow.window = window;
    } else if (type == Expose) {
        event.xexpose.window = window;
    }
    return event;
}

// data.l[0] holds the protocol atom; the rows change the message type, the format or this atom one
// at a time from the close row, and each such change gives nothing.
XEvent client_message(Window window, Atom type, int format, Atom protocol) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = type;
    event.xclient.format = format;
    event.xclient.data.l[0] = static_cast<long>(protocol);
    return event;
}

using messages = std::vector<platform::message>;

struct translation_case {
    std::string name;
    XEvent event;
    x11::event_context context;
    messages expected;
};

// Packing examples: motion to (640, 480) gives 0x01E00280, with 480 = 0x1E0 high and 640 = 0x280
// low; (-2, 3) gives 0x0003FFFE, the -2 kept as its low 16 bits. Buttons 4 to 9 and both releases
// give nothing, and destroying the saver yields two messages in a fixed order.
TEST(x11_input_translation, each_event_gives_the_messages_of_its_row) {
    const translation_case cases[] = {
        {"key", key(KeyPress, saver, 0), full_screen_context, {{saver, 0x0100, 38, 0}}},
        {"key with shift", key(KeyPress, saver, ShiftMask), full_screen_context, {{saver, 0x0100, 38, 0}}},
        {"key with alt", key(KeyPress, saver, Mod1Mask | ShiftMask), full_screen_context, {{saver, 0x0104, 38, 0}}},
        {"key release", key(KeyRelease, saver, 0), full_screen_context, {}},
        {"key in another window", key(KeyPress, stranger, 0), full_screen_context, {}},
        {"left button", button(ButtonPress, saver, 1), full_screen_context, {{saver, 0x0201, 0, 0x0014000A}}},
        {"middle button", button(ButtonPress, saver, 2), full_screen_context, {{saver, 0x0207, 0, 0x0014000A}}},
        {"right button", button(ButtonPress, saver, 3), full_screen_context, {{saver, 0x0204, 0, 0x0014000A}}},
        {"wheel up", button(ButtonPress, saver, 4), full_screen_context, {}},
        {"wheel down", button(ButtonPress, saver, 5), full_screen_context, {}},
        {"wheel left", button(ButtonPress, saver, 6), full_screen_context, {}},
        {"wheel right", button(ButtonPress, saver, 7), full_screen_context, {}},
        {"back button", button(ButtonPress, saver, 8), full_screen_context, {}},
        {"forward button", button(ButtonPress, saver, 9), full_screen_context, {}},
        {"button release", button(ButtonRelease, saver, 1), full_screen_context, {}},
        {"motion", motion(saver, 640, 480), full_screen_context, {{saver, 0x0200, 0, 0x01E00280}}},
        {"motion left of the window", motion(saver, -2, 3), full_screen_context, {{saver, 0x0200, 0, 0x0003FFFE}}},
        {"motion in another window", motion(stranger, 1, 1), full_screen_context, {}},
        {"focus taken",
         focus(FocusOut, saver, NotifyNormal, NotifyNonlinear),
         full_screen_context,
         {{saver, 0x001C, 0, 0}}},
        {"focus taken during the grab",
         focus(FocusOut, saver, NotifyWhileGrabbed, NotifyNonlinear),
         full_screen_context,
         {{saver, 0x001C, 0, 0}}},
        {"focus to an ancestor",
         focus(FocusOut, saver, NotifyNormal, NotifyAncestor),
         full_screen_context,
         {{saver, 0x001C, 0, 0}}},
        {"the saver's grab", focus(FocusOut, saver, NotifyGrab, NotifyNonlinear), full_screen_context, {}},
        {"the saver's ungrab", focus(FocusOut, saver, NotifyUngrab, NotifyNonlinear), full_screen_context, {}},
        {"focus into a child", focus(FocusOut, saver, NotifyNormal, NotifyInferior), full_screen_context, {}},
        {"focus that followed the pointer",
         focus(FocusOut, saver, NotifyNormal, NotifyPointer),
         full_screen_context,
         {}},
        {"focus gained", focus(FocusIn, saver, NotifyNormal, NotifyNonlinear), full_screen_context, {}},
        {"focus leaving another window",
         focus(FocusOut, stranger, NotifyNormal, NotifyNonlinear),
         full_screen_context,
         {}},
        {"map", structure(MapNotify, saver), preview_context, {{saver, 0x0018, 1, 0}}},
        {"unmap", structure(UnmapNotify, saver), preview_context, {}},
        {"expose", structure(Expose, saver), preview_context, {}},
        {"map of the parent", structure(MapNotify, parent), preview_context, {}},
        {"close request",
         client_message(saver, protocols, 32, delete_window),
         full_screen_context,
         {{saver, 0x0010, 0, 0}}},
        {"close request to the parent",
         client_message(parent, protocols, 32, delete_window),
         preview_context,
         {{saver, 0x0010, 0, 0}}},
        {"close request to another window",
         client_message(stranger, protocols, 32, delete_window),
         preview_context,
         {}},
        {"another protocol", client_message(saver, protocols, 32, take_focus), full_screen_context, {}},
        {"another message type", client_message(saver, take_focus, 32, delete_window), full_screen_context, {}},
        {"bytes, not atoms", client_message(saver, protocols, 8, delete_window), full_screen_context, {}},
        {"destroyed", structure(DestroyNotify, saver), preview_context, {{saver, 0x0002, 0, 0}, {saver, 0x0082, 0, 0}}},
        {"another window destroyed", structure(DestroyNotify, stranger), preview_context, {}},
        {"no saver window", key(KeyPress, None, 0), {None, None, protocols, delete_window}, {}},
    };
    // Comparing describe text rather than the vectors prints the whole got and expected lists when
    // a row fails, tagged with its name.
    for (const translation_case& c : cases) {
        const messages got = x11::translate_event(c.event, c.context);
        EXPECT_EQ(describe(got), describe(c.expected)) << c.name;
    }
}

// Whether each event of a sequence counts as new input, after the keys held at the start.
TEST(x11_key_tracker, a_key_held_from_the_start_or_repeated_is_no_new_press_until_let_go) {
    constexpr unsigned int enter = 36;
    constexpr unsigned int other = 38;
    const auto with_code = [](int type, unsigned int code) {
        XEvent event = key(type, saver, 0);
        event.xkey.keycode = code;
        return event;
    };
    // held lists key codes already down before the first event; sequence pairs each event with
    // whether new_input should count it.
    const struct {
        std::string name;
        std::vector<unsigned int> held;
        std::vector<std::pair<XEvent, bool>> sequence;
    } cases[] = {
        {"a key held at the start, its repeat, its release, a new press",
         {enter},
         {{with_code(KeyPress, enter), false},
          {with_code(KeyPress, enter), false},
          {with_code(KeyRelease, enter), true},
          {with_code(KeyPress, enter), true}}},
        {"another key while one is held", {enter}, {{with_code(KeyPress, other), true}}},
        {"a new key and its repeat", {}, {{with_code(KeyPress, other), true}, {with_code(KeyPress, other), false}}},
        {"a key pressed again after its release",
         {},
         {{with_code(KeyPress, other), true},
          {with_code(KeyRelease, other), true},
          {with_code(KeyPress, other), true}}},
        {"other events while a key is held",
         {enter},
         {{button(ButtonPress, saver, 1), true}, {motion(saver, 1, 1), true}}},
        {"the highest key code", {255}, {{with_code(KeyPress, 255), false}}},
    };
    for (const auto& c : cases) {
        char keymap[32] = {};
        // Sets bit code % 8 of byte code / 8 in a 256-bit map: 36 sets bit 4 of byte 4, and 255
        // sets bit 7 of byte 31, the very last bit, which the highest-key-code row checks.
        for (const unsigned int code : c.held) keymap[code / 8] = static_cast<char>(keymap[code / 8] | 1 << (code % 8));
        // A fresh tracker for each row; note_held runs before any event of the row, since the held
        // keys are the state at the start.
        x11::key_tracker keys;
        keys.note_held(keymap);
        int step = 0;
        // Events go through one tracker in order, because the answer depends on history: a press
        // of a key already down counts as false, and that key's release counts as true and clears
        // it, so the next press counts again.
        for (const auto& [event, expected] : c.sequence) {
            EXPECT_EQ(keys.new_input(event), expected) << c.name << ", event " << step++;
        }
    }
}

}  // namespace
