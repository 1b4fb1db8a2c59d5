/*
 * Starts a dbus-daemon with its stdout going to a temporary file, and waits up to a minute for the
 * address line it prints. The address stays empty if the daemon exits first or the time runs out,
 * and address() shows that to callers.
 */
#include "support/private_bus.h"

#include <chrono>
#include <filesystem>

namespace e2e {

private_bus::private_bus() {
    address_file = temporary_file("bus-address");
    log_file = temporary_file("bus-log");
    daemon = spawn({"dbus-daemon", "--session", "--nofork", "--print-address=1"}, {}, 600s, address_file, log_file);
    // The address is printed, a line, once the bus listens.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string printed = file_bytes(address_file);
        // Only a whole line counts, so a partly written address is not taken.
        if (const auto end = printed.find('\n'); end != std::string::npos) {
            where = printed.substr(0, end);
            return;
        }
        // This call also serves as the 20 ms pause between reads.
        if (wait_for_exit(daemon, 20ms)) return;
    }
}

private_bus::~private_bus() {
    stop();
    std::filesystem::remove(address_file);
    std::filesystem::remove(log_file);
}

void private_bus::stop() { e2e::stop(daemon); }

sd_bus* private_bus::connect() const {
    sd_bus* bus = nullptr;
    if (sd_bus_new(&bus) < 0) return nullptr;
    // sd_bus_set_bus_client makes the connection say Hello to the daemon; if any step fails, the
    // half-made connection is released and null is returned.
    if (sd_bus_set_address(bus, where.c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0 || sd_bus_start(bus) < 0) {
        sd_bus_unref(bus);
        return nullptr;
    }
    return bus;
}

}  // namespace e2e
