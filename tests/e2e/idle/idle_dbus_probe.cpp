// The idle watcher's D-Bus sources on their own, on the session bus of DBUS_SESSION_BUS_ADDRESS,
// for the tests beside this file: the inhibit sources always, GNOME's idle monitor with --idle.
// It prints one line as it is ready and one for each thing a source tells, so that a test waits
// for lines:
//   ready serving | ready not serving     whether it serves org.freedesktop.ScreenSaver
//   idle 1 | idle 0
//   inhibited WHO 1 | inhibited WHO 0
//   lost LINE                             and it ends with 255
// No session bus, or no idle monitor with --idle: one line and 255, as the watcher ends.
//   idle_dbus_probe [--idle MILLISECONDS]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/posix/event_loop.h"
#include "programs/idle/gnome_idle_monitor.h"
#include "programs/idle/gnome_session_inhibit.h"
#include "programs/idle/idle_source.h"
#include "programs/idle/screensaver_service.h"
#include "programs/idle/session_bus.h"

// The loop carries no windows here.
bool posix::takes_messages(platform::window_handle) { return false; }
bool posix::shown(platform::window_handle) { return false; }

namespace {

class printing_listener final : public idle::listener {
public:
    void idle_changed(bool idle) override { print("idle " + std::to_string(idle ? 1 : 0)); }
    void inhibited_changed(std::string_view who, bool inhibited) override {
        print("inhibited " + std::string(who) + (inhibited ? " 1" : " 0"));
    }
    void lost(const std::string& line) override {
        print("lost " + line);
        std::exit(255);
    }

    static void print(const std::string& line) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }
};

}  // namespace

int main(int argc, char** argv) {
    long milliseconds = 0;
    if (argc == 3 && std::strcmp(argv[1], "--idle") == 0) milliseconds = std::strtol(argv[2], nullptr, 10);
    printing_listener to;
    const std::unique_ptr<idle::session_bus> bus = idle::session_bus::open(to);
    if (!bus) {
        printing_listener::print("no session bus");
        return 255;
    }
    std::unique_ptr<idle::gnome_idle_monitor> monitor;
    if (milliseconds > 0) {
        std::string why_not;
        monitor = idle::gnome_idle_monitor::watch(*bus, to, static_cast<std::uint32_t>(milliseconds), why_not);
        if (!monitor) {
            printing_listener::print(why_not);
            return 255;
        }
    }
    const idle::gnome_session_inhibit session_manager(*bus, to);
    const std::unique_ptr<idle::screensaver_service> service = idle::screensaver_service::serve(*bus, to);
    printing_listener::print(service ? "ready serving" : "ready not serving");

    posix::event_loop loop(posix::takes_messages, posix::shown);
    loop.add_source(*bus);
    platform::message m{};
    while (loop.get_message(m)) {
    }
    return 0;
}
