// Another client's hold on the pointer, for the saver's tests:
//   x11_grab_pointer hold   grabs the pointer and keeps it until the process ends
//   x11_grab_pointer try    tries once to grab it and lets it go again: status 0 when it got
//                           it, 1 when another client holds it, 2 when it cannot ask
#include <X11/Xlib.h>

#include <cstring>

int main(int argc, char** argv) {
    const bool hold = argc == 2 && std::strcmp(argv[1], "hold") == 0;
    if (!hold && !(argc == 2 && std::strcmp(argv[1], "try") == 0)) return 2;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return 2;
    const int grabbed = XGrabPointer(display, DefaultRootWindow(display), False, ButtonPressMask, GrabModeAsync,
                                     GrabModeAsync, None, None, CurrentTime);
    if (grabbed == AlreadyGrabbed || grabbed == GrabFrozen) return 1;
    if (grabbed != GrabSuccess) return 2;
    if (!hold) {
        XUngrabPointer(display, CurrentTime);
        XCloseDisplay(display);
        return 0;
    }
    XSync(display, False);
    // The grab lasts as long as the connection, which ends with the process.
    for (XEvent event;;) XNextEvent(display, &event);
}
