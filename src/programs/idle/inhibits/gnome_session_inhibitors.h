#pragma once
// Who holds GNOME's idle flag and why: the session manager's inhibitors (GetInhibitors), each
// asked for its flags, its application and its reason (org.gnome.SessionManager.Inhibitor's
// GetFlags, GetAppId, GetReason), without waiting for the answers.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "programs/idle/idle_source.h"
#include "programs/idle/shared/dbus_connection.h"

namespace idle {

// GNOME's session manager: its bus name, which is also its interface, and its path.
inline constexpr const char* gnome_manager_name = "org.gnome.SessionManager";
inline constexpr const char* gnome_manager_path = "/org/gnome/SessionManager";
// GsmInhibitorFlag's idle bit, as gnome-session-inhibit --inhibit idle sets it.
inline constexpr std::uint32_t gnome_inhibit_idle = 8;

class gnome_session_inhibitors {
public:
    // Each inhibitor that inhibits idleness, by its object path: the source's inhibits, keyed by
    // that path, with the application and the reason. Nothing when the manager did not list them.
    using listed = std::function<void(std::optional<std::map<std::string, inhibit>>)>;

    explicit gnome_session_inhibitors(dbus_connection& on) : bus(on) {}

    // Lists the inhibitors of the manager (its unique name); done once every answer is in. A new
    // listing, or cancel, drops the one in flight.
    void list(const std::string& manager, listed done);
    void cancel();
    bool listing() const { return pending != nullptr; }

private:
    struct inhibitor {
        std::string path;
        std::uint32_t flags = 0;
        std::string application;
        std::string reason;
    };
    struct in_flight {
        listed done;
        std::vector<inhibitor> found;
        std::vector<bus_slot> calls;
        int unanswered = 0;
    };
    void describe(const std::string& manager, std::vector<std::string> paths);
    void answered();

    dbus_connection& bus;
    bus_slot asking;
    std::unique_ptr<in_flight> pending;
};

}  // namespace idle
