#pragma once
// A D-Bus message bus of the test's own (dbus-daemon with the session bus's configuration),
// started and stopped by the test by its pid, and the test's own client connection to it.
#include <systemd/sd-bus.h>

#include <string>

#include "support/processes.h"

namespace e2e {

class private_bus {
public:
    private_bus();
    ~private_bus();
    private_bus(const private_bus&) = delete;
    private_bus& operator=(const private_bus&) = delete;

    // The address to connect to (DBUS_SESSION_BUS_ADDRESS); empty when the bus did not start.
    const std::string& address() const { return where; }
    // DBUS_SESSION_BUS_ADDRESS=..., for a program that spawn() starts.
    std::string session_variable() const { return "DBUS_SESSION_BUS_ADDRESS=" + where; }
    // Ends the bus, as a session that ends takes its bus with it.
    void stop();

    // A new client connection of the test's own; null when it cannot connect.
    sd_bus* connect() const;

private:
    process daemon;
    std::string address_file;
    std::string log_file;
    std::string where;
};

}  // namespace e2e
