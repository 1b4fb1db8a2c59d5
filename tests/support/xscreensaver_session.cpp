/*
 * Runs XScreenSaver's daemon as an unprivileged user, with a home inside a temporary folder that
 * all users can enter. The calls go in this order: construct, write ~/.xscreensaver with
 * select_only (or fill the home otherwise), then start_server, then command_until_drawn. as_user
 * dereferences x, so it needs start_server to have run. The destructor stops the daemon, then the
 * X server, then removes the folder.
 */
#include "support/xscreensaver_session.h"

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace e2e {

namespace {

namespace fs = std::filesystem;

// A new folder below the temporary folder that every user may enter and read.
std::string open_folder(const std::string& prefix) {
    std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // mkdtemp replaces the six X characters in place, writing through the string's buffer.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp " + pattern + " failed");
    // The mode 0755 lets the session user pass through the folder to its home.
    fs::permissions(pattern, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    return pattern;
}

}  // namespace

daemon_session::daemon_session(std::string user_name, const std::string& folder_prefix)
    : user(std::move(user_name)), folder(open_folder(folder_prefix)), home(folder + "/home") {
    fs::create_directory(home);
}

daemon_session::~daemon_session() {
    // The daemon is stopped while its server still runs, and only then is the server ended.
    stop(daemon);
    x.reset();
    fs::remove_all(folder);
}

void daemon_session::select_only(const std::string& hack) const {
    // Overwrites any earlier file. "selected: 0" chooses the first program, which is the only one.
    std::ofstream(fs::path(home) / ".xscreensaver") << "mode: one\n"
                                                       "selected: 0\n"
                                                       "lock: False\n"
                                                       "splash: False\n"
                                                       "fade: False\n"
                                                       "unfade: False\n"
                                                       "programs: "
                                                    << hack << " --root\n";
}

void daemon_session::start_server(const std::vector<std::string>& command) {
    // The recursive chown turns everything the test wrote into the home over to the user before
    // the user's server starts.
    if (run({"chown", "-R", user, home}).status != 0) throw std::runtime_error("chown " + home + " failed");
    if (command.empty()) {
        x.emplace(800, 600, user);
    } else {
        x.emplace(command);
    }
}

std::optional<picture> daemon_session::command_until_drawn(const std::vector<std::string>& command) {
    // The daemon's output and errors both go to log().
    daemon = spawn(as_user({"xscreensaver", "-no-splash", "-verbose"}), {}, 300s, log(), log());
    std::vector<std::string> argv = {"xscreensaver-command"};
    argv.insert(argv.end(), command.begin(), command.end());
    // The daemon takes commands once it runs; the command is sent until it is taken, and then
    // not again: a second -activate is refused ("already active"). Generous: a sanitized hack on
    // a loaded machine may take half a minute to its first frame.
    const auto end = std::chrono::steady_clock::now() + 120s;
    bool taken = false;
    while (!taken && std::chrono::steady_clock::now() < end) {
        // Each try comes after a one-second pause, so the first command is sent about a second
        // after the daemon starts.
        std::this_thread::sleep_for(1s);
        taken = run(as_user(argv)).status == 0;
    }
    if (!taken) return std::nullopt;
    // The drawing wait gets whatever is left of the 120 s, but never less than 10 s. If the
    // command is taken at 115 s, 5 s is left, so the wait is 10 s.
    const auto left = std::chrono::duration_cast<std::chrono::seconds>(end - std::chrono::steady_clock::now());
    return wait_for_drawing(*x, "root", std::max(left, std::chrono::seconds(10)));
}

std::vector<std::string> daemon_session::as_user(const std::vector<std::string>& argv) const {
    // env sets HOME and DISPLAY for the command, which then runs as the user.
    std::vector<std::string> full = {"runuser", "-u", user, "--", "env", "HOME=" + home, x->environment()};
    full.insert(full.end(), argv.begin(), argv.end());
    return full;
}

std::string daemon_session::log() const { return folder + "/daemon.log"; }

}  // namespace e2e
