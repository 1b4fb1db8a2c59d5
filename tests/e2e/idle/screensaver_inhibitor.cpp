// What a browser does while it plays a video: org.freedesktop.ScreenSaver's Inhibit on the
// session bus, held while it stays on the bus, which it leaves when it ends. It prints "held" once
// it has the cookie.
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

int main() {
    sd_bus* bus = nullptr;
    sd_bus_message* reply = nullptr;
    std::uint32_t cookie = 0;
    if (sd_bus_open_user(&bus) < 0 ||
        sd_bus_call_method(bus, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                           "org.freedesktop.ScreenSaver", "Inhibit", nullptr, &reply, "ss", "a browser",
                           "a video plays") < 0 ||
        sd_bus_message_read(reply, "u", &cookie) < 0)
        return 1;
    std::puts("held");
    std::fflush(stdout);
    pause();
}
