/*
 * Runs gnome-session-binary on a temporary config folder that holds a session named bare with no
 * required components. It uses the given session bus and this object's own private bus as the
 * system bus. The constructor waits for org.gnome.SessionManager to gain an owner, and ready
 * records whether it did. The destructor stops the process and removes the folder.
 */
#include "support/gnome_session_manager.h"

#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace e2e {

namespace fs = std::filesystem;

gnome_session_manager::gnome_session_manager(const private_bus& session) {
    std::string pattern = (fs::temp_directory_path() / "vellomar-gnome-session-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder = pattern;
    fs::create_directories(folder + "/gnome-session/sessions");
    fs::create_directories(folder + "/autostart");
    // With XDG_CONFIG_HOME and XDG_DATA_DIRS pointing at the folder, --session=bare looks for this
    // file there.
    std::ofstream(folder + "/gnome-session/sessions/bare.session")
        << "[GNOME Session]\nName=bare\nRequiredComponents=\n";
    manager = spawn(
        {"/usr/libexec/gnome-session-binary", "--builtin", "--session=bare", "--autostart=" + folder + "/autostart"},
        {session.session_variable(), "DBUS_SYSTEM_BUS_ADDRESS=" + system.address(), "XDG_CONFIG_HOME=" + folder,
         "XDG_DATA_DIRS=" + folder + ":/usr/share"},
        600s, folder + "/log", folder + "/log");
    sd_bus* client = session.connect();
    // Without a client connection, ready stays false while the manager keeps running until the
    // destructor.
    if (client == nullptr) return;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    // Asks the bus for the name's owner every 20 ms for up to 60 s, stopping early if the manager
    // exits.
    while (!ready && std::chrono::steady_clock::now() < deadline && !wait_for_exit(manager, 0ms)) {
        ready = sd_bus_call_method(client, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                   "GetNameOwner", nullptr, nullptr, "s", "org.gnome.SessionManager") >= 0;
        if (!ready) std::this_thread::sleep_for(20ms);
    }
    sd_bus_flush_close_unref(client);
}

gnome_session_manager::~gnome_session_manager() {
    stop(manager);
    fs::remove_all(folder);
}

void gnome_session_manager::kill() {
    // Only a positive pid is signalled; the wait afterwards lets the killed process end before
    // kill returns.
    if (const pid_t pid = program_pid(manager); pid > 0) ::kill(pid, SIGKILL);
    wait_for_exit(manager, 30s);
}

}  // namespace e2e
