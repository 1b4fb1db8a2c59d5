// Another client's hold on the pointer, for the saver's tests:
//   x11_grab_pointer hold   grabs the pointer, as soon as no other client holds it, and keeps
//                           it until the process ends
//   x11_grab_pointer try    tries once to grab it and lets it go again: status 0 when it got
//                           it, 1 when another client holds it, 2 when it cannot ask
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstring>

int main(int argc, char** argv) {
    const bool hold = argc == 2 && std::strcmp(argv[1], "hold") == 0;
    if (!hold && !(argc == 2 && std::strcmp(argv[1], "try") == 0)) return 2;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return 2;
    const auto grab = [display] {
        return XGrabPointer(display, DefaultRootWindow(display), False, ButtonPressMask, GrabModeAsync, GrabModeAsync,
                            None, None, CurrentTime);
    };
    int grabbed = grab();
    // The test's own probes (try) hold the pointer for a moment each; the holder waits them out.
    while (hold && (grabbed == AlreadyGrabbed || grabbed == GrabFrozen)) {
        usleep(10000);
        grabbed = grab();
    }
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
