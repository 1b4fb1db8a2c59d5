/*
 * Starts a headless compositor through a shell script as a user of its own, then runs the test's
 * clients inside its Wayland session. The constructor checks that the user can run the build
 * tree's programs and makes a temporary folder. It spawns the script and polls the runtime folder
 * until a wayland- socket appears; why_not records a failed setup step instead of throwing.
 * Clients go through as_user, which wraps them in runuser and env. start records each client's pid
 * beside its log, so signal can reach it later. The destructor terminates the compositor by its
 * recorded pid and removes the folder.
 */
#include "support/compositor_session.h"

#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <thread>

namespace e2e {

namespace fs = std::filesystem;

compositor_session::compositor_session(const std::string& user_name, const std::string& script,
                                       const std::vector<std::string>& arguments, const std::string& name_of_compositor)
    : user(user_name), compositor_name(name_of_compositor) {
    // A user that cannot be made leaves the session unavailable before anything is spawned; the
    // destructor then does nothing either.
    if (const auto cannot = make_saver_user(user)) {
        why_not = cannot;
        return;
    }
    if (run({"runuser", "-u", user, "--", "test", "-x", BUILD_TREE_PROGRAM}).status != 0) {
        why_not =
            "the user " + user + " cannot run the programs of this build tree (is a folder above it closed to others?)";
        return;
    }
    std::string pattern = (fs::temp_directory_path() / ("vellomar-" + compositor_name + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder = pattern;
    // 755: the session's user must be able to enter the folder to reach the runtime folder and
    // logs inside it.
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    runtime = folder + "/runtime";
    std::vector<std::string> command = {"sh", script, user, folder};
    command.insert(command.end(), arguments.begin(), arguments.end());
    compositor =
        spawn(command, {}, 900s, folder + "/" + compositor_name + ".log", folder + "/" + compositor_name + ".log");
    const auto end = std::chrono::steady_clock::now() + 120s;
    // Polls every 100 ms for up to 120 s. Any file named wayland-* without .lock counts as the
    // socket. A compositor that exits early ends the wait, so its log is thrown at once.
    while (std::chrono::steady_clock::now() < end && socket.empty()) {
        std::this_thread::sleep_for(100ms);
        std::error_code missing;
        for (const auto& entry : fs::directory_iterator(runtime, missing)) {
            const std::string file = entry.path().filename().string();
            if (file.rfind("wayland-", 0) == 0 && file.find(".lock") == std::string::npos) socket = file;
        }
        if (wait_for_exit(compositor, 0ms)) break;
    }
    if (socket.empty()) throw std::runtime_error(compositor_name + " did not start: " + compositor_log());
    // std::stoi throws if the pid file is empty or does not start with a number.
    compositor_pid = std::stoi(file_bytes(folder + "/" + compositor_name + ".pid"));
}

compositor_session::~compositor_session() {
    if (why_not) return;
    // compositor_pid is -1 after kill_compositor, so no SIGTERM is sent then; stop still collects
    // the spawned process.
    if (compositor_pid > 0) ::kill(compositor_pid, SIGTERM);
    stop(compositor);
    fs::remove_all(folder);
}

std::vector<std::string> compositor_session::as_user(const std::vector<std::string>& argv) const {
    std::vector<std::string> full = {
        "runuser", "-u", user, "--", "env", "XDG_RUNTIME_DIR=" + runtime, "WAYLAND_DISPLAY=" + socket};
    full.insert(full.end(), client_environment.begin(), client_environment.end());
    full.insert(full.end(), argv.begin(), argv.end());
    return full;
}

process compositor_session::start(const std::vector<std::string>& argv, const std::string& log,
                                  std::chrono::seconds limit) const {
    // The shell writes its pid and becomes the program: the pid is the program's.
    std::vector<std::string> with_pid = {"sh", "-c", "echo $$ > \"$0\"; exec \"$@\"", log_path(log) + ".pid"};
    with_pid.insert(with_pid.end(), argv.begin(), argv.end());
    return spawn(as_user(with_pid), {}, limit, log_path(log), log_path(log));
}

void compositor_session::signal(const std::string& log, int number) const {
    const std::string pid = file_bytes(log_path(log) + ".pid");
    // A missing pid file or a failed kill throws, so a test learns when its signal reached
    // nothing.
    if (pid.empty() || ::kill(std::stoi(pid), number) != 0) throw std::runtime_error("no program of " + log);
}

std::string compositor_session::log_text(const std::string& log) const { return file_bytes(log_path(log)); }

void compositor_session::pause_compositor() const { pause_process(compositor_pid); }

void compositor_session::kill_compositor() {
    if (compositor_pid > 0) ::kill(compositor_pid, SIGKILL);
    // Reset so that neither a second call nor the destructor signals a pid that may have been
    // reused.
    compositor_pid = -1;
}

std::string compositor_session::compositor_log() const { return file_bytes(folder + "/" + compositor_name + ".log"); }

}  // namespace e2e
