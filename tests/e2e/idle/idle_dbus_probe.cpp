// The idle watcher's D-Bus sources on their own, opened as the watcher opens them, on the session
// bus of DBUS_SESSION_BUS_ADDRESS, for the tests beside this file: the inhibit sources always,
// GNOME's idle monitor with --idle; with --logind, logind's sources on the system bus of
// DBUS_SYSTEM_BUS_ADDRESS instead. It prints a line once it is ready and one for each thing a
// source tells, so that a test waits for lines:
//   ready
//   idle 1 | idle 0
//   inhibited SOURCE[#KEY] 1 [(HOLDER: REASON)] | inhibited SOURCE[#KEY] 0
//   activity                              a client's SimulateUserActivity
//   show 1 | show 0                       a client's SetActive; the probe's saver shows (or ends)
//                                         at once, as far as the sources that observe it know
//   sleeping 1 | sleeping 0
//   session active 1 | session active 0
//   LINE                                  the lost connection's line, and it ends with 255
// As the watcher does, it tells the sources that observe it that the user is idle on SIGUSR1 and
// back on SIGUSR2.
// No session bus, or no idle monitor with --idle: one line and 255, as the watcher ends.
//   idle_dbus_probe [--idle MILLISECONDS | --logind]
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/posix/event_loop.h"
#include "programs/idle/idle_source.h"
#include "programs/idle/idle_sources.h"
#include "programs/idle/idle_time/gnome_idle_monitor.h"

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
    void sleeping(bool asleep) override { print(asleep ? "sleeping 1" : "sleeping 0"); }
    void session_active(bool active) override { print(active ? "session active 1" : "session active 0"); }
    void add_observer(idle::watch_observer& observer) override { observers.push_back(&observer); }
    void lost(const std::string& line) override {
        print(line);
        std::exit(255);
    }

    std::vector<idle::watch_observer*> observers;
};

// SIGUSR1 and SIGUSR2, the test's word that the user is idle or back, told to the observers.
class idle_signals final : public posix_host::event_source {
public:
    explicit idle_signals(const std::vector<idle::watch_observer*>& told) : observers(told) {
        sigset_t both;
        sigemptyset(&both);
        sigaddset(&both, SIGUSR1);
        sigaddset(&both, SIGUSR2);
        sigprocmask(SIG_BLOCK, &both, nullptr);
        fd = signalfd(-1, &both, SFD_CLOEXEC | SFD_NONBLOCK);
    }
    ~idle_signals() override { close(fd); }
    idle_signals(const idle_signals&) = delete;
    idle_signals& operator=(const idle_signals&) = delete;
    int descriptor() override { return fd; }
    void read() override {
        signalfd_siginfo info{};
        while (::read(fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
            for (idle::watch_observer* o : observers) o->user_idle(info.ssi_signo == SIGUSR1);
    }

private:
    const std::vector<idle::watch_observer*>& observers;
    int fd;
};

}  // namespace

int main(int argc, char** argv) {
    printing_listener to;
    posix_host::event_loop loop;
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
    idle_signals told(to.observers);
    loop.add_source(told);
    const bool logind = argc == 2 && std::strcmp(argv[1], "--logind") == 0;
    const std::unique_ptr<posix_host::event_source> inhibits =
        idle::open_bus(logind ? idle::bus_kind::system : idle::bus_kind::session, to);
    if (inhibits)
        loop.add_source(*inhibits);
    else if (!logind) {
        print("no session bus");
        return 255;
    }
    print("ready");
    return loop.run();
}
