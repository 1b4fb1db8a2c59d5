// The X11 backend's screen metrics.
//  [x] real: the screen's size
//  [~] emulated: the virtual screen and the screen's clip box, both the root window, which spans
//      every monitor, at (0, 0)
//  [ ] none: every other system metric (0)
#include <X11/Xlib.h>

#include "platform/platform.h"
#include "platform/window_styles.h"
#include "platform/x11/x11_backend.h"
#include "platform/x11/x11_state.h"

namespace platform {

using x11::display;

// The root window spans every monitor, so it is the virtual screen.
std::int32_t system_metric(std::int32_t index) {
    if (!x11::open_display()) return 0;
    switch (index) {
    case styles::SM_XVIRTUALSCREEN:
    case styles::SM_YVIRTUALSCREEN:
        return 0;
    case styles::SM_CXVIRTUALSCREEN:
        return DisplayWidth(display, DefaultScreen(display));
    case styles::SM_CYVIRTUALSCREEN:
        return DisplayHeight(display, DefaultScreen(display));
    default:
        return 0;
    }
}

rectangle screen_clip_box() {
    if (!x11::open_display()) return {0, 0, 0, 0};
    return {0, 0, DisplayWidth(display, DefaultScreen(display)), DisplayHeight(display, DefaultScreen(display))};
}

}  // namespace platform
