// The idle watcher's D-Bus sources on their own, opened as the watcher opens them, on the session
// bus of DBUS_SESSION_BUS_ADDRESS, for the tests beside this file: the inhibit sources always,
// GNOME's idle monitor with --idle. It prints a line once it is ready and one for each thing a
// source tells, so that a test waits for lines:
//   ready
//   idle 1 | idle 0
//   inhibited SOURCE[#KEY] 1 [(HOLDER: REASON)] | inhibited SOURCE[#KEY] 0
//   activity                              a client's SimulateUserActivity
//   show 1 | show 0                       a client's SetActive; the probe's saver shows (or ends)
//                                         at once, as far as the sources that observe it know
//   LINE                                  the lost connection's line, and it ends with 255
// No session bus, or no idle monitor with --idle: one line and 255, as the watcher ends.
//   idle_dbus_probe [--idle MILLISECONDS]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/posix/event_loop.h"
#include "programs/idle/gnome_idle_monitor.h"
#include "programs/idle/idle_source.h"
#include "programs/idle/session_bus_inhibits.h"

// The loop carries no windows here.
bool posix::takes_messages(platform::window_handle) { return false; }
bool posix::shown(platform::window_handle) { return false; }

namespace {

void print(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

class printing_listener final : public idle::listener {
public:
    void idle_changed(bool idle) override { print(idle ? "idle 1" : "idle 0"); }
    void inhibit_changed(const idle::inhibit& which, bool held) override {
        std::string line = "inhibited " + which.source + (which.key.empty() ? "" : "#" + which.key);
        line += held ? " 1" : " 0";
        if (held && (!which.holder.empty() || !which.reason.empty()))
            line += " (" + which.holder + ": " + which.reason + ")";
        print(line);
    }
    void user_activity() override { print("activity"); }
    void show_requested(bool show) override {
        print(show ? "show 1" : "show 0");
        for (idle::watch_observer* o : observers) o->saver_shown(show);
    }
    void add_observer(idle::watch_observer& observer) override { observers.push_back(&observer); }
    void lost(const std::string& line) override {
        print(line);
        std::exit(255);
    }

private:
    std::vector<idle::watch_observer*> observers;
};

}  // namespace

int main(int argc, char** argv) {
    printing_listener to;
    posix::event_loop loop(posix::takes_messages, posix::shown);
    std::unique_ptr<idle::idle_source> monitor;
    if (argc == 3 && std::strcmp(argv[1], "--idle") == 0) {
        std::string why_not;
        monitor = idle::open_gnome_idle(to, static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10)), why_not);
        if (!monitor) {
            print(why_not);
            return 255;
        }
        loop.add_source(*monitor);
    }
    const std::unique_ptr<posix::event_source> inhibits = idle::open_session_bus_inhibits(to);
    if (!inhibits) {
        print("no session bus");
        return 255;
    }
    loop.add_source(*inhibits);
    print("ready");
    platform::message m{};
    while (loop.get_message(m)) {
    }
    return 0;
}
