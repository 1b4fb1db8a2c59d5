#pragma once
// What the idle watcher's D-Bus cases share: the probe (idle_dbus_probe) on the test's bus with
// its lines, and the test's own client of the bus.
#include <sys/types.h>
#include <systemd/sd-bus.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/private_bus.h"
#include "support/processes.h"

namespace idle_dbus_cases {

using namespace std::chrono_literals;
using lines = std::vector<std::string>;

constexpr const char* screensaver = "org.freedesktop.ScreenSaver";

inline lines lines_in(const std::string& text) {
    std::istringstream in(text);
    lines out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The lines once there are at least n of them, or those there are after a minute.
template <class read_text>
lines wait_for_lines(std::size_t n, read_text text) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    for (;;) {
        lines now = lines_in(text());
        if (now.size() >= n || std::chrono::steady_clock::now() >= deadline) return now;
        std::this_thread::sleep_for(20ms);
    }
}

// The probe on the test's bus, with its lines in a file of its own.
struct bus_probe {
    explicit bus_probe(const e2e::private_bus& bus)
        : out(e2e::temporary_file("probe")),
          process(e2e::spawn({IDLE_DBUS_PROBE}, {bus.session_variable()}, 300s, out, out)) {}
    bus_probe(const bus_probe&) = delete;
    bus_probe& operator=(const bus_probe&) = delete;
    ~bus_probe() {
        e2e::stop(process);
        std::filesystem::remove(out);
    }

    lines wait_for(std::size_t n) {
        return wait_for_lines(n, [this] { return e2e::file_bytes(out); });
    }
    lines now() const { return lines_in(e2e::file_bytes(out)); }

    std::string out;
    e2e::process process;
};

// The test's own client of the bus, which stays on it until the test ends it.
struct client {
    explicit client(const e2e::private_bus& bus) : connection(bus.connect()) {}
    ~client() { sd_bus_flush_close_unref(connection); }
    client(const client&) = delete;
    client& operator=(const client&) = delete;

    // The cookie, or nothing when the call failed.
    std::optional<std::uint32_t> inhibit(const char* path) const {
        sd_bus_message* reply = nullptr;
        std::optional<std::uint32_t> cookie;
        std::uint32_t value = 0;
        if (sd_bus_call_method(connection, screensaver, path, screensaver, "Inhibit", nullptr, &reply, "ss", "a player",
                               "a film") >= 0 &&
            sd_bus_message_read(reply, "u", &value) >= 0)
            cookie = value;
        sd_bus_message_unref(reply);
        return cookie;
    }
    bool uninhibit(const char* path, std::uint32_t cookie) const {
        return sd_bus_call_method(connection, screensaver, path, screensaver, "UnInhibit", nullptr, nullptr, "u",
                                  cookie) >= 0;
    }
    std::optional<std::uint32_t> inhibited_actions() const {
        std::uint32_t actions = 0;
        if (sd_bus_get_property_trivial(connection, "org.gnome.SessionManager", "/org/gnome/SessionManager",
                                        "org.gnome.SessionManager", "InhibitedActions", nullptr, 'u', &actions) < 0)
            return std::nullopt;
        return actions;
    }
    // Until the session manager's InhibitedActions is that, for a minute at most.
    bool wait_for_actions(std::uint32_t actions) const {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (inhibited_actions() != actions) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }

    // The unique name that owns the name, empty when none does.
    std::string owner_of(const char* name) const {
        sd_bus_message* reply = nullptr;
        const char* owner = nullptr;
        std::string found;
        if (sd_bus_call_method(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                               "GetNameOwner", nullptr, &reply, "s", name) >= 0 &&
            sd_bus_message_read(reply, "s", &owner) >= 0)
            found = owner;
        sd_bus_message_unref(reply);
        return found;
    }
    // Until the name's owner is that (empty: none), for a minute at most.
    bool wait_for_owner(const char* name, const std::string& owner) const {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (owner_of(name) != owner) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }
    // The unique name of the process's connection, empty when it has none.
    std::string unique_name_of(pid_t pid) const {
        sd_bus_message* reply = nullptr;
        std::vector<std::string> names;
        if (sd_bus_call_method(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                               "ListNames", nullptr, &reply, "") >= 0) {
            char** listed = nullptr;
            if (sd_bus_message_read_strv(reply, &listed) >= 0 && listed != nullptr) {
                for (char** name = listed; *name != nullptr; ++name) {
                    if (**name == ':') names.emplace_back(*name);
                    free(*name);
                }
                free(listed);
            }
        }
        sd_bus_message_unref(reply);
        for (const std::string& name : names) {
            std::uint32_t owner = 0;
            sd_bus_message* answer = nullptr;
            if (sd_bus_call_method(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                   "GetConnectionUnixProcessID", nullptr, &answer, "s", name.c_str()) >= 0 &&
                sd_bus_message_read(answer, "u", &owner) >= 0 && static_cast<pid_t>(owner) == pid) {
                sd_bus_message_unref(answer);
                return name;
            }
            sd_bus_message_unref(answer);
        }
        return {};
    }
    std::string unique_name() const {
        const char* mine = nullptr;
        return sd_bus_get_unique_name(connection, &mine) >= 0 ? mine : "";
    }

    sd_bus* connection;
};

}  // namespace idle_dbus_cases
