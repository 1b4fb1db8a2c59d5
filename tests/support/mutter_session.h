#pragma once
// A headless mutter of the test's own (mutter.sh), GNOME's compositor, run as a user of its own on
// a session bus of its own, with one virtual monitor per size given. Keys and the pointer go
// through org.gnome.Mutter.RemoteDesktop on that bus (mutter_bus, the client beside this file);
// mutter itself offers no screenshots. gnome_shell_session adds GNOME Shell on the same ground.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "support/compositor_session.h"

namespace e2e {

struct monitor_size {
    int width;
    int height;
};

// The evdev codes (linux/input-event-codes.h) that RemoteDesktop takes.
constexpr unsigned evdev_key_escape = 1;
constexpr unsigned evdev_key_a = 30;

class mutter_session : public compositor_session {
public:
    explicit mutter_session(const std::string& user_name, const std::vector<monitor_size>& sizes = {{1920, 1080}});
    ~mutter_session() override;
    mutter_session(const mutter_session&) = delete;
    mutter_session& operator=(const mutter_session&) = delete;

    // The virtual monitors, Meta-0 and on, left to right as mutter places them.
    std::vector<desktop_output> outputs() const override;
    // Nothing: mutter offers no screenshots to its clients.
    std::optional<picture> shot(const std::string& output) const override;
    bool offers_layer_shell() const override { return false; }

    // The session bus (DBUS_SESSION_BUS_ADDRESS), which only the user may connect to.
    const std::string& bus_address() const { return bus; }
    // Presses and releases the key, or moves the pointer, returning once mutter has taken it.
    void key(unsigned evdev_code = evdev_key_a) const;
    void pointer_by(double dx, double dy) const;
    // Presses the key until the process has ended; returns its status, or nothing when it runs
    // on. A key sent before the program's window has the keyboard is lost, so each try waits a
    // little longer for the program's end.
    std::optional<int> key_until_exit(process& p, unsigned evdev_code = evdev_key_a) const;

protected:
    // Starts PROGRAM as mutter.sh does mutter, with a stand-in system bus if asked.
    mutter_session(const std::string& user_name, const std::string& program, const std::vector<monitor_size>& sizes,
                   bool system_bus);
    // Sends a command to mutter_bus; returns "done", or "failed" and why.
    std::string bus_command(const std::string& command) const;

private:
    void open_remote_desktop();

    std::vector<monitor_size> monitors;
    std::string bus;
    process bus_client;
    mutable int bus_answers = 0;
};

}  // namespace e2e
