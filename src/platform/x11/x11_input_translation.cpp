// What the X11 backend makes of an X event (x11_input_translation.h).
//  [~] emulated: the platform's input and window messages from X events: keys (Alt makes a
//      system key), the three buttons, motion, focus that leaves, mapping, the window manager's
//      close request and destruction
//  [ ] none: the wheel and the other buttons, key releases, the server's repeats of a held key
#include "platform/x11/x11_input_translation.h"

#include "platform/messages.h"

namespace x11 {

namespace {

// Client coordinates packed as Windows does: x in the low 16 bits, y in the high 16.
platform::lparam client_point(int x, int y) {
    const auto low = static_cast<std::uint32_t>(x) & 0xFFFFu;
    const auto high = static_cast<std::uint32_t>(y) & 0xFFFFu;
    return static_cast<platform::lparam>(static_cast<std::int32_t>(low | high << 16));
}

std::uint32_t button_message(unsigned int button) {
    switch (button) {
    case Button1:
        return msg::WM_LBUTTONDOWN;
    case Button2:
        return msg::WM_MBUTTONDOWN;
    case Button3:
        return msg::WM_RBUTTONDOWN;
    default:
        // 4 and 5 are the wheel, 6 and 7 its sideways tilt, 8 and 9 the side buttons.
        return 0;
    }
}

// Focus that moves inside the window, or that only followed the pointer, never belonged to it;
// grabs and ungrabs are the saver's own doing.
bool focus_left(const XFocusChangeEvent& focus) {
    return (focus.mode == NotifyNormal || focus.mode == NotifyWhileGrabbed) && focus.detail != NotifyInferior &&
           focus.detail != NotifyPointer;
}

}  // namespace

std::vector<platform::message> translate_event(const XEvent& event, const event_context& context) {
    const Window saver = context.saver;
    if (saver == None) {
        return {};
    }
    const platform::window_handle window = saver;
    switch (event.type) {
    case KeyPress:
        if (event.xkey.window != saver) break;
        // Alt held makes it a system key, as on Windows; wparam carries the X key code.
        return {
            {window, (event.xkey.state & Mod1Mask) != 0 ? msg::WM_SYSKEYDOWN : msg::WM_KEYDOWN, event.xkey.keycode, 0}};
    case ButtonPress: {
        if (event.xbutton.window != saver) break;
        const std::uint32_t number = button_message(event.xbutton.button);
        if (number == 0) break;
        return {{window, number, 0, client_point(event.xbutton.x, event.xbutton.y)}};
    }
    case MotionNotify:
        if (event.xmotion.window != saver) break;
        return {{window, msg::WM_MOUSEMOVE, 0, client_point(event.xmotion.x, event.xmotion.y)}};
    case FocusOut:
        if (event.xfocus.window != saver || !focus_left(event.xfocus)) break;
        return {{window, msg::WM_ACTIVATEAPP, 0, 0}};
    case MapNotify:
        if (event.xmap.window != saver) break;
        return {{window, msg::WM_SHOWWINDOW, 1, 0}};
    case ClientMessage:
        if (event.xclient.window != saver && (context.parent == None || event.xclient.window != context.parent)) break;
        if (event.xclient.message_type != context.protocols || event.xclient.format != 32) break;
        if (static_cast<Atom>(event.xclient.data.l[0]) != context.delete_window) break;
        return {{window, msg::WM_CLOSE, 0, 0}};
    case DestroyNotify:
        // Also what a destroyed parent leaves: the server destroys its children first.
        if (event.xdestroywindow.window != saver) break;
        return {{window, msg::WM_DESTROY, 0, 0}, {window, msg::WM_NCDESTROY, 0, 0}};
    default:
        break;
    }
    return {};
}

void key_tracker::note_held(const char (&keymap)[32]) {
    for (std::size_t code = 0; code < down.size(); ++code) {
        if ((static_cast<unsigned char>(keymap[code / 8]) >> (code % 8) & 1u) != 0) down.set(code);
    }
}

bool key_tracker::new_input(const XEvent& event) {
    if (event.type != KeyPress && event.type != KeyRelease) return true;
    const std::size_t code = event.xkey.keycode % down.size();
    if (event.type == KeyRelease) {
        down.reset(code);
        return true;
    }
    const bool repeat = down.test(code);
    down.set(code);
    return !repeat;
}

}  // namespace x11
