// A run of seat input through wayland::translate_input, one state for the whole run. Input: the
// scale first (1 to 8 in 120ths, the steps of the fractional-scale protocol), then events, each a kind, a position
// (fixed-point like the compositor's, or any double), a code and a pressed flag.
//
// The messages must be exactly those of the translation table, written out here as a model with
// a pointer of its own; and pointer_offset must be the model pointer's distance from where it
// first entered.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/messages.h"
#include "platform/wayland/wayland_input_translation.h"
#include "require.h"
#include "support/describe_messages.h"

namespace {

using messages = std::vector<platform::message>;
using kind = wayland::input_event::kind;

constexpr platform::window_handle saver = 7;

struct model_pointer {
    bool inside_once = false;
    double first_x = 0;
    double first_y = 0;
    double x = 0;
    double y = 0;
    std::uint32_t held = 0;
};

// Fixed point of 24.8 bits, signed: anything else is no position.
bool fits_fixed(double v) { return v == v && v > -8388608.0 && v < 8388608.0; }

platform::lparam packed(const model_pointer& p, double scale) {
    const std::int64_t px = static_cast<std::int64_t>(std::floor(p.x * scale));
    const std::int64_t py = static_cast<std::int64_t>(std::floor(p.y * scale));
    const std::uint32_t bits = static_cast<std::uint32_t>(px & 0xFFFF) | static_cast<std::uint32_t>(py & 0xFFFF) << 16;
    std::int32_t value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

messages model(const wayland::input_event& e, model_pointer& p, double scale) {
    switch (e.what) {
    case kind::pointer_enter:
        if (!fits_fixed(e.x) || !fits_fixed(e.y)) return {};
        if (!p.inside_once) {
            p.inside_once = true;
            p.first_x = e.x;
            p.first_y = e.y;
        }
        p.x = e.x;
        p.y = e.y;
        return {{saver, msg::WM_MOUSEMOVE, 0, packed(p, scale)}};
    case kind::pointer_motion:
        if (!p.inside_once || !fits_fixed(e.x) || !fits_fixed(e.y)) return {};
        p.x = e.x;
        p.y = e.y;
        return {{saver, msg::WM_MOUSEMOVE, 0, packed(p, scale)}};
    case kind::pointer_button:
        if (!e.pressed) return {};
        if (e.code == 0x110) return {{saver, msg::WM_LBUTTONDOWN, 0, packed(p, scale)}};
        if (e.code == 0x111) return {{saver, msg::WM_RBUTTONDOWN, 0, packed(p, scale)}};
        if (e.code == 0x112) return {{saver, msg::WM_MBUTTONDOWN, 0, packed(p, scale)}};
        return {};
    case kind::key:
        if (!e.pressed) return {};
        return {{saver, (p.held & 8u) != 0 ? msg::WM_SYSKEYDOWN : msg::WM_KEYDOWN, e.code + 8u, 0}};
    case kind::modifiers:
        p.held = e.code;
        return {};
    case kind::close:
        return {{saver, msg::WM_CLOSE, 0, 0}};
    case kind::pointer_leave:
        return {};
    }
    return {};
}

double draw_position(FuzzedDataProvider& input) {
    if (input.ConsumeBool()) return input.ConsumeIntegral<std::int32_t>() / 256.0;
    return input.ConsumeFloatingPoint<double>();
}

std::uint32_t draw_code(FuzzedDataProvider& input) {
    static constexpr std::uint32_t usual[] = {0x110, 0x111, 0x112, 0x113, 1, 30, 8u, 0};
    if (input.ConsumeBool()) return input.PickValueInArray(usual);
    return input.ConsumeIntegral<std::uint32_t>();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const double scale = input.ConsumeIntegralInRange<std::int32_t>(120, 960) / 120.0;
    wayland::input_state state;
    model_pointer pointer;
    while (input.remaining_bytes() > 0) {
        wayland::input_event event;
        event.what = static_cast<kind>(input.ConsumeIntegralInRange<int>(0, 6));
        event.x = draw_position(input);
        event.y = draw_position(input);
        event.code = draw_code(input);
        event.pressed = input.ConsumeBool();
        const messages got = wayland::translate_input(event, state, saver, scale);
        const messages wanted = model(event, pointer, scale);
        if (!support::same(got, wanted)) {
            fuzz_context = "event kind " + std::to_string(static_cast<int>(event.what));
            broken("the translation differs from the table");
        }
        const platform::point at = wayland::pointer_offset(state);
        require(at.x == std::lround(pointer.x - pointer.first_x) && at.y == std::lround(pointer.y - pointer.first_y),
                "the cursor is not where the pointer went from its first entry");
    }
    return 0;
}
