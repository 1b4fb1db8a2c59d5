/*
 * Drives wayland::translate_input with hand-built events and checks the platform messages that
 * come out, comparing them as text through support::describe so that a failure prints both lists.
 * The run helper feeds a whole sequence through one input_state, because Alt held by an earlier
 * modifiers event, and whether the pointer has entered, both carry over to later events. Positions
 * are scaled to pixels, rounded down, and packed with x in the low 16 bits and y in the high 16
 * bits of l. wayland::pointer_offset reads the same state to give the cursor relative to the first
 * entry.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/messages.h"
#include "platform/wayland/wayland_input_translation.h"
#include "support/describe_messages.h"

namespace {

using support::describe;
using wayland::input_event;
using kind = wayland::input_event::kind;
using messages = std::vector<platform::message>;

// Any nonzero handle serves here; the last test passes 0 in its place and expects nothing, so 0
// means there is no saver window.
constexpr platform::window_handle saver = 2;

// Evdev codes (linux/input-event-codes.h), written out as the table's own.
constexpr std::uint32_t key_a = 30;
// With the +8 offset to X key codes this gives the 9 expected for Escape, just as key_a's 30 gives
// 38.
constexpr std::uint32_t key_escape = 1;
// The table has no message for this pointer button, so pressing it yields nothing.
constexpr std::uint32_t button_side = 0x113;
// A mask goes in the code slot of a modifiers event; only the bit in mod1_mask makes a key a
// system key, and the other two must not.
constexpr std::uint32_t shift_mask = 1u << 0;
constexpr std::uint32_t control_mask = 1u << 2;
constexpr std::uint32_t mod1_mask = 1u << 3;

// Runs the events in order through one state; returns every message they gave.
messages run(const std::vector<input_event>& events, wayland::input_state& state, double scale = 1) {
    messages all;
    for (const input_event& e : events) {
        const messages some = wayland::translate_input(e, state, saver, scale);
        all.insert(all.end(), some.begin(), some.end());
    }
    return all;
}

// Fields are kind, x, y, code and pressed, in that order; pointer moves leave code and pressed
// unused, while keys and buttons leave the position at 0.
input_event enter(double x, double y) { return {kind::pointer_enter, x, y, 0, false}; }
input_event motion(double x, double y) { return {kind::pointer_motion, x, y, 0, false}; }
input_event button(std::uint32_t code, bool pressed) { return {kind::pointer_button, 0, 0, code, pressed}; }
input_event key(std::uint32_t code, bool pressed) { return {kind::key, 0, 0, code, pressed}; }
input_event modifiers(std::uint32_t mask) { return {kind::modifiers, 0, 0, mask, false}; }

// Worked rows: enter(10, 20) packs as 10 + 20 * 65536; motion to 11.75 truncates to 11; at scale
// 2, 10.5 becomes 21 pixels; at 1.5, 21 becomes 31.5 and so 31, and 11 becomes 16.5 and so 16. A
// button press takes the last pointer position, or 0 before any enter.
TEST(wayland_input_translation, each_kind_of_input_gives_the_messages_of_the_table) {
    const struct {
        const char* name;
        std::vector<input_event> events;
        double scale;
        messages expected;
    } cases[] = {
        {"a key pressed: its X key code (evdev + 8)", {key(key_a, true)}, 1, {{saver, msg::WM_KEYDOWN, 38, 0}}},
        {"a key released", {key(key_a, false)}, 1, {}},
        {"Escape", {key(key_escape, true)}, 1, {{saver, msg::WM_KEYDOWN, 9, 0}}},
        {"a key with Alt held is a system key",
         {modifiers(mod1_mask), key(key_a, true)},
         1,
         {{saver, msg::WM_SYSKEYDOWN, 38, 0}}},
        {"Shift and Control are not Alt",
         {modifiers(shift_mask | control_mask), key(key_a, true)},
         1,
         {{saver, msg::WM_KEYDOWN, 38, 0}}},
        {"Alt let go", {modifiers(mod1_mask), modifiers(0), key(key_a, true)}, 1, {{saver, msg::WM_KEYDOWN, 38, 0}}},
        {"the pointer enters at (10, 20)", {enter(10, 20)}, 1, {{saver, msg::WM_MOUSEMOVE, 0, 10 + (20 << 16)}}},
        {"enter, then motion",
         {enter(10, 20), motion(11.75, 20.5)},
         1,
         {{saver, msg::WM_MOUSEMOVE, 0, 10 + (20 << 16)}, {saver, msg::WM_MOUSEMOVE, 0, 11 + (20 << 16)}}},
        {"motion before any enter", {motion(5, 5)}, 1, {}},
        {"at scale 2, client coordinates in pixels",
         {enter(10, 20), motion(10.5, 20)},
         2,
         {{saver, msg::WM_MOUSEMOVE, 0, 20 + (40 << 16)}, {saver, msg::WM_MOUSEMOVE, 0, 21 + (40 << 16)}}},
        {"at the fractional scale 1.5, pixels rounded down",
         {enter(10, 21), motion(11, 21)},
         1.5,
         {{saver, msg::WM_MOUSEMOVE, 0, 15 + (31 << 16)}, {saver, msg::WM_MOUSEMOVE, 0, 16 + (31 << 16)}}},
        {"the left button where the pointer is",
         {enter(3, 4), button(wayland::button_left, true)},
         1,
         {{saver, msg::WM_MOUSEMOVE, 0, 3 + (4 << 16)}, {saver, msg::WM_LBUTTONDOWN, 0, 3 + (4 << 16)}}},
        {"the right button", {button(wayland::button_right, true)}, 1, {{saver, msg::WM_RBUTTONDOWN, 0, 0}}},
        {"the middle button", {button(wayland::button_middle, true)}, 1, {{saver, msg::WM_MBUTTONDOWN, 0, 0}}},
        {"a button released", {button(wayland::button_left, false)}, 1, {}},
        {"a side button", {button(button_side, true)}, 1, {}},
        {"the pointer leaves", {{kind::pointer_leave, 0, 0, 0, false}}, 1, {}},
        {"the compositor closes the surface", {{kind::close, 0, 0, 0, false}}, 1, {{saver, msg::WM_CLOSE, 0, 0}}},
        {"a position that is not a number", {enter(std::nan(""), 0), motion(1, std::nan(""))}, 1, {}},
        {"a position beyond 24.8 fixed point", {enter(1e12, 0)}, 1, {}},
    };
    // Each row starts from a fresh state so that Alt or an entered pointer left by one row cannot
    // change the next.
    for (const auto& c : cases) {
        wayland::input_state state;
        const messages got = run(c.events, state, c.scale);
        EXPECT_EQ(describe(got), describe(c.expected)) << c.name;
    }
}

// -1 becomes 0xFFFF in the low half and -2 becomes 0xFFFE in the high half; the expected value is
// that bit pattern read as a signed 32-bit number and then widened to lparam.
TEST(wayland_input_translation, negative_coordinates_are_packed_in_16_bits_as_on_windows) {
    wayland::input_state state;
    const messages got = run({enter(0, 0), motion(-1, -2)}, state);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].l, static_cast<platform::lparam>(static_cast<std::int32_t>(0xFFFEFFFFu)));
}

// The offset is the current position minus that of the very first enter, not the latest one, so
// re-entering 5 to the right reads {5, 0}; motion before any enter sets no origin and moves
// nothing.
TEST(wayland_input_translation, the_cursor_is_where_the_pointer_is_from_where_it_first_entered) {
    const struct {
        const char* name;
        std::vector<input_event> events;
        platform::point expected;
    } cases[] = {
        {"before it enters", {}, {0, 0}},
        {"where it enters", {enter(400, 300)}, {0, 0}},
        {"2 to the right", {enter(400, 300), motion(402, 300)}, {2, 0}},
        {"back and up", {enter(400, 300), motion(402, 300), motion(397, 296)}, {-3, -4}},
        {"rounded to whole coordinates", {enter(10.25, 10), motion(12.75, 9.75)}, {3, 0}},
        // It left and came back elsewhere: still measured from the first entry.
        {"entered again", {enter(400, 300), {kind::pointer_leave, 0, 0, 0, false}, enter(405, 300)}, {5, 0}},
        {"motion before entering moves nothing", {motion(50, 50), enter(10, 10)}, {0, 0}},
    };
    for (const auto& c : cases) {
        wayland::input_state state;
        run(c.events, state);
        const platform::point at = wayland::pointer_offset(state);
        EXPECT_EQ(at.x, c.expected.x) << c.name;
        EXPECT_EQ(at.y, c.expected.y) << c.name;
    }
}

// Calls translate_input directly with window 0, because run always passes saver.
TEST(wayland_input_translation, without_a_saver_window_nothing_is_queued) {
    wayland::input_state state;
    EXPECT_TRUE(wayland::translate_input(key(key_a, true), state, 0, 1).empty());
    EXPECT_TRUE(wayland::translate_input(enter(1, 1), state, 0, 1).empty());
}

}  // namespace
