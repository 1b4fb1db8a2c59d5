// Any X event through x11::translate_event. Input: the event's bytes first (an XEvent filled
// from them, the rest zero), then the context's windows and atoms at the end.
//
// The messages must be exactly those of the translation table, written out here as rows: the
// event type, the window it must concern, the condition and the messages it gives.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/messages.h"
#include "platform/x11/x11_input_translation.h"
#include "require.h"
#include "support/describe_messages.h"

namespace {

using support::describe;
using messages = std::vector<platform::message>;

// The context's usual windows and atoms; draw_window and draw_atom offer them beside None or any
// value, so that events often concern the saver.
constexpr Window usual_saver = 0x400002;
constexpr Window usual_parent = 0x20002C;
constexpr Atom usual_protocols = 301;
constexpr Atom usual_delete = 302;

// x in the low 16 bits, y in the high 16, as a signed 32-bit value.
platform::lparam packed(int x, int y) {
    // Each coordinate keeps its low 16 bits: x = -1, y = 2 gives 0xFFFF + 65536 * 2 = 0x0002FFFF,
    // and memcpy reads those bits back as a signed value.
    const std::uint32_t bits = static_cast<std::uint16_t>(x) + 65536u * static_cast<std::uint16_t>(y);
    std::int32_t value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// One row for each event type the table answers: concerns reads the window from that type's union
// member, applies is the condition, and gives builds the messages for the saver handle.
struct row {
    int type;
    Window (*concerns)(const XEvent&);
    bool parent_too;  // a preview's parent may receive it for the saver
    bool (*applies)(const XEvent&, const x11::event_context&);
    messages (*gives)(const XEvent&, platform::window_handle);
};

bool always(const XEvent&, const x11::event_context&) { return true; }

// 0 marks a button with no message, which the ButtonPress row's condition uses to drop buttons 0
// and 4 and above.
std::uint32_t button_number(unsigned int button) {
    switch (button) {
    case 1:
        return msg::WM_LBUTTONDOWN;
    case 2:
        return msg::WM_MBUTTONDOWN;
    case 3:
        return msg::WM_RBUTTONDOWN;
    default:
        return 0;
    }
}

const row table[] = {
    {KeyPress, [](const XEvent& e) { return e.xkey.window; }, false, always,
     [](const XEvent& e, platform::window_handle s) {
         // A held Mod1Mask makes the key a WM_SYSKEYDOWN; the keycode is passed unchanged as the
         // wparam.
         return messages{{s, (e.xkey.state & Mod1Mask) ? msg::WM_SYSKEYDOWN : msg::WM_KEYDOWN, e.xkey.keycode, 0}};
     }},
    {ButtonPress, [](const XEvent& e) { return e.xbutton.window; }, false,
     [](const XEvent& e, const x11::event_context&) { return button_number(e.xbutton.button) != 0; },
     [](const XEvent& e, platform::window_handle s) {
         return messages{{s, button_number(e.xbutton.button), 0, packed(e.xbutton.x, e.xbutton.y)}};
     }},
    {MotionNotify, [](const XEvent& e) { return e.xmotion.window; }, false, always,
     [](const XEvent& e, platform::window_handle s) {
         return messages{{s, msg::WM_MOUSEMOVE, 0, packed(e.xmotion.x, e.xmotion.y)}};
     }},
    {FocusOut, [](const XEvent& e) { return e.xfocus.window; }, false,
     [](const XEvent& e, const x11::event_context&) {
         // Only normal or while-grabbed focus changes count, and only when focus leaves for
         // somewhere other than an inferior window or the pointer.
         const bool by_user = e.xfocus.mode == NotifyNormal || e.xfocus.mode == NotifyWhileGrabbed;
         const bool away = e.xfocus.detail != NotifyInferior && e.xfocus.detail != NotifyPointer;
         return by_user && away;
     },
     [](const XEvent&, platform::window_handle s) {
         return messages{{s, msg::WM_ACTIVATEAPP, 0, 0}};
     }},
    {MapNotify, [](const XEvent& e) { return e.xmap.window; }, false, always,
     [](const XEvent&, platform::window_handle s) {
         return messages{{s, msg::WM_SHOWWINDOW, 1, 0}};
     }},
    {ClientMessage, [](const XEvent& e) { return e.xclient.window; }, true,
     [](const XEvent& e, const x11::event_context& c) {
         // The atoms come from the context, which may hold drawn values, so a close needs the
         // message type, a 32-bit format and a first long all matching.
         return e.xclient.message_type == c.protocols && e.xclient.format == 32 &&
                static_cast<Atom>(e.xclient.data.l[0]) == c.delete_window;
     },
     [](const XEvent&, platform::window_handle s) {
         return messages{{s, msg::WM_CLOSE, 0, 0}};
     }},
    {DestroyNotify, [](const XEvent& e) { return e.xdestroywindow.window; }, false, always,
     [](const XEvent&, platform::window_handle s) {
         // A destroy gives two messages, WM_DESTROY before WM_NCDESTROY.
         return messages{{s, msg::WM_DESTROY, 0, 0}, {s, msg::WM_NCDESTROY, 0, 0}};
     }},
};

messages model(const XEvent& event, const x11::event_context& context) {
    // With no saver window nothing is translated, even an event concerning the parent.
    if (context.saver == None) return {};
    for (const row& r : table) {
        if (r.type != event.type) continue;
        const Window target = r.concerns(event);
        // Only rows marked parent_too accept the parent, and never when it is None, so an event on
        // window None matches nothing.
        const bool ours = target == context.saver ||
                          (r.parent_too && context.parent != None && target == context.parent);
        // The first row of the event's type decides: a wrong window or a failed condition gives no
        // messages and no later row is tried; a type absent from the table falls through to none.
        if (!ours || !r.applies(event, context)) return {};
        return r.gives(event, context.saver);
    }
    return {};
}

// A third each: the usual window, None, or any value.
Window draw_window(FuzzedDataProvider& input, Window usual) {
    switch (input.ConsumeIntegralInRange<int>(0, 2)) {
    case 0:
        return usual;
    case 1:
        return None;
    default:
        return input.ConsumeIntegral<Window>();
    }
}

Atom draw_atom(FuzzedDataProvider& input, Atom usual) {
    return input.ConsumeBool() ? input.ConsumeIntegral<Atom>() : usual;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    // The context is drawn with integral draws, which take bytes from the end of the input, so the
    // event's bytes still come from its front.
    x11::event_context context{};
    context.saver = draw_window(input, usual_saver);
    context.parent = draw_window(input, usual_parent);
    context.protocols = draw_atom(input, usual_protocols);
    context.delete_window = draw_atom(input, usual_delete);
    XEvent event;
    // Zeroing first leaves the rest of the XEvent zero when the input is shorter; ConsumeBytes
    // returns at most sizeof event bytes.
    std::memset(&event, 0, sizeof event);
    const std::vector<std::uint8_t> bytes = input.ConsumeBytes<std::uint8_t>(sizeof event);
    if (!bytes.empty()) std::memcpy(&event, bytes.data(), bytes.size());

    const messages got = x11::translate_event(event, context);
    const messages wanted = model(event, context);
    // fuzz_context is only built on a mismatch, and the report shows both message lists.
    if (!support::same(got, wanted)) {
        fuzz_context = "event type " + std::to_string(event.type);
        broken(describe(got) + ", the translation table gives " + describe(wanted));
    }
    return 0;
}
