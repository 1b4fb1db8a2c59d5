#pragma once
// A headless mutter of the test's own (mutter.sh), GNOME's compositor, run as a user of its own on
// a session bus of its own, with one virtual monitor per size given. Keys and the pointer go
// through org.gnome.Mutter.RemoteDesktop on that bus (mutter_bus, the client beside this file);
// mutter itself offers no screenshots. gnome_shell_session adds GNOME Shell on the same ground.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "support/desktop_session.h"
#include "support/processes.h"

namespace e2e {

struct monitor_size {
    int width;
    int height;
};

// The evdev code of the A key (KEY_A in linux/input-event-codes.h), which RemoteDesktop takes.
constexpr unsigned evdev_key_a = 30;

class mutter_session : public desktop_session {
public:
    explicit mutter_session(const std::string& user, const std::vector<monitor_size>& monitors = {{1920, 1080}});
    ~mutter_session() override;

    const std::optional<std::string>& unavailable() const override { return why_not; }

    // The command line that runs argv as the user, in the session (its Wayland socket and bus).
    std::vector<std::string> as_user(const std::vector<std::string>& argv) const;
    // Runs argv as the user, in the session, with stdout and stderr in the log of that name.
    process start(const std::vector<std::string>& argv, const std::string& log,
                  std::chrono::seconds limit = 180s) const override;
    void signal(const std::string& log, int number) const override;
    std::string log_text(const std::string& log) const override;
    std::string log_path(const std::string& name) const { return folder + "/" + name; }
    std::string compositor_log() const override;
    // The virtual monitors, Meta-0 and on, left to right as mutter places them.
    std::vector<desktop_output> outputs() const override;
    // Nothing: mutter offers no screenshots to its clients.
    std::optional<picture> shot(const std::string& output) const override;
    bool offers_layer_shell() const override { return false; }

    // The session bus (DBUS_SESSION_BUS_ADDRESS), which only the user may connect to.
    const std::string& bus_address() const { return bus; }
    const std::string& runtime_folder() const { return runtime; }
    const std::string& display() const { return socket; }

    // Presses and releases the key, or moves the pointer, returning once mutter has taken it.
    void key(unsigned evdev_code = evdev_key_a) const;
    void pointer_by(double dx, double dy) const;
    // Presses the key until the process has ended; returns its status, or nothing when it runs
    // on. A key sent before the program's window has the keyboard is lost, so each try waits a
    // little longer for the program's end.
    std::optional<int> key_until_exit(process& p, unsigned evdev_code = evdev_key_a) const;
    void kill_compositor() override;

    const std::string user;

protected:
    // Starts PROGRAM ARGUMENT... as mutter.sh does mutter, with a stand-in system bus if asked.
    mutter_session(const std::string& user, const std::string& program, const std::vector<monitor_size>& monitors,
                   bool system_bus);
    // Sends a command to mutter_bus; returns "done", or "failed" and why.
    std::string bus_command(const std::string& command) const;

    std::string folder;

private:
    void open_remote_desktop();

    std::string runtime;
    std::string socket;
    std::string bus;
    process compositor;
    int compositor_pid = -1;
    std::vector<monitor_size> monitors;
    process bus_client;
    mutable int bus_answers = 0;
    std::optional<std::string> why_not;
};

}  // namespace e2e
