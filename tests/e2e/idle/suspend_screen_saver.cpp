// What a video player does on X11 to keep the screen saver away: XScreenSaverSuspend, held until
// the process ends. It prints "held" once the server has taken it.
#include <X11/Xlib.h>
// libXss: the client side of the X server's MIT-SCREEN-SAVER extension.
#include <X11/extensions/scrnsaver.h>
#include <unistd.h>

#include <cstdio>

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return 1;
    XScreenSaverSuspend(display, True);
    XSync(display, False);
    std::puts("held");
    std::fflush(stdout);
    pause();
}
