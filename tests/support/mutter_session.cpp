#include "support/mutter_session.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace e2e {

namespace {

namespace fs = std::filesystem;

std::vector<std::string> lines_of(const std::string& path) {
    std::istringstream text(file_bytes(path));
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> headless(const std::string& program, const std::vector<monitor_size>& monitors) {
    std::vector<std::string> command = {program, "--headless", "--wayland", "--no-x11"};
    for (const monitor_size& m : monitors) {
        command.push_back("--virtual-monitor");
        command.push_back(std::to_string(m.width) + "x" + std::to_string(m.height));
    }
    return command;
}

}  // namespace

mutter_session::mutter_session(const std::string& user_name, const std::vector<monitor_size>& sizes)
    : mutter_session(user_name, "mutter", sizes, false) {}

mutter_session::mutter_session(const std::string& user_name, const std::string& program,
                               const std::vector<monitor_size>& sizes, bool system_bus)
    : user(user_name), monitors(sizes) {
    if (const auto cannot = make_saver_user(user)) {
        why_not = cannot;
        return;
    }
    if (run({"runuser", "-u", user, "--", "test", "-x", MUTTER_BUS}).status != 0) {
        why_not = "the user " + user + " cannot run the programs of this build tree (is a folder above it closed to others?)";
        return;
    }
    std::string pattern = (fs::temp_directory_path() / "vellomar-mutter-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder = pattern;
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    runtime = folder + "/runtime";
    std::vector<std::string> script = {"sh", MUTTER_SCRIPT, user, folder};
    if (system_bus) script.push_back("--system-bus");
    const std::vector<std::string> command = headless(program, monitors);
    script.insert(script.end(), command.begin(), command.end());
    compositor = spawn(script, {}, 900s, folder + "/compositor.log", folder + "/compositor.log");
    const auto end = std::chrono::steady_clock::now() + 120s;
    while (std::chrono::steady_clock::now() < end && socket.empty()) {
        std::this_thread::sleep_for(100ms);
        if (wait_for_exit(compositor, 0ms)) break;
        if (!fs::exists(runtime) || file_bytes(folder + "/compositor.pid").empty()) continue;
        for (const auto& entry : fs::directory_iterator(runtime)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("wayland-", 0) == 0 && name.find(".lock") == std::string::npos) socket = name;
        }
    }
    if (socket.empty()) throw std::runtime_error(program + " did not start: " + compositor_log());
    compositor_pid = std::stoi(file_bytes(folder + "/compositor.pid"));
    bus = lines_of(folder + "/bus").at(0);
    open_remote_desktop();
}

mutter_session::~mutter_session() {
    if (why_not) return;
    stop(bus_client);
    if (compositor_pid > 0) ::kill(compositor_pid, SIGTERM);
    stop(compositor);
    fs::remove_all(folder);
}

void mutter_session::open_remote_desktop() {
    const std::string commands = folder + "/bus.commands";
    if (::mkfifo(commands.c_str(), 0600) != 0 || run({"chown", user, commands}).status != 0) {
        throw std::runtime_error("cannot make " + commands);
    }
    // The compositor puts its services on the bus after its socket: the client tries until they
    // are there.
    const auto end = std::chrono::steady_clock::now() + 120s;
    while (std::chrono::steady_clock::now() < end) {
        bus_client = start({MUTTER_BUS, commands, folder + "/bus.done"}, "bus.log", 900s);
        while (lines_of(folder + "/bus.done").empty() && !wait_for_exit(bus_client, 0ms)) {
            std::this_thread::sleep_for(20ms);
        }
        if (!lines_of(folder + "/bus.done").empty()) return;
        std::this_thread::sleep_for(200ms);
    }
    throw std::runtime_error("no RemoteDesktop session: " + log_text("bus.log"));
}

std::string mutter_session::bus_command(const std::string& command) const {
    std::ofstream(folder + "/bus.commands") << command << "\n";
    const std::size_t wanted = 2 + static_cast<std::size_t>(bus_answers++);
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < end) {
        const std::vector<std::string> answers = lines_of(folder + "/bus.done");
        if (answers.size() >= wanted) return answers[wanted - 1];
        if (program_pid(bus_client) < 0) break;
        std::this_thread::sleep_for(20ms);
    }
    throw std::runtime_error("mutter_bus did not answer " + command + ": " + log_text("bus.log"));
}

std::vector<std::string> mutter_session::as_user(const std::vector<std::string>& argv) const {
    std::vector<std::string> full = {"runuser", "-u", user, "--", "env", "XDG_RUNTIME_DIR=" + runtime,
                                     "WAYLAND_DISPLAY=" + socket, "DBUS_SESSION_BUS_ADDRESS=" + bus};
    full.insert(full.end(), argv.begin(), argv.end());
    return full;
}

process mutter_session::start(const std::vector<std::string>& argv, const std::string& log,
                              std::chrono::seconds limit) const {
    // The shell writes its pid and becomes the program: the pid is the program's.
    std::vector<std::string> with_pid = {"sh", "-c", "echo $$ > \"$0\"; exec \"$@\"", log_path(log) + ".pid"};
    with_pid.insert(with_pid.end(), argv.begin(), argv.end());
    return spawn(as_user(with_pid), {}, limit, log_path(log), log_path(log));
}

void mutter_session::signal(const std::string& log, int number) const {
    const std::string pid = file_bytes(log_path(log) + ".pid");
    if (pid.empty() || ::kill(std::stoi(pid), number) != 0) throw std::runtime_error("no program of " + log);
}

std::string mutter_session::log_text(const std::string& log) const { return file_bytes(log_path(log)); }

std::string mutter_session::compositor_log() const { return file_bytes(folder + "/compositor.log"); }

void mutter_session::key(unsigned evdev_code) const {
    const std::string answer = bus_command("key " + std::to_string(evdev_code));
    if (answer != "done") throw std::runtime_error("the key was refused: " + answer);
}

void mutter_session::pointer_by(double dx, double dy) const {
    const std::string answer = bus_command("motion " + std::to_string(dx) + " " + std::to_string(dy));
    if (answer != "done") throw std::runtime_error("the pointer motion was refused: " + answer);
}

std::optional<int> mutter_session::key_until_exit(process& p, unsigned evdev_code) const {
    for (auto wait = 1s; wait <= 16s; wait *= 2) {
        key(evdev_code);
        if (const auto status = wait_for_exit(p, wait)) return status;
    }
    return std::nullopt;
}

std::vector<desktop_output> mutter_session::outputs() const {
    std::vector<desktop_output> made;
    for (const monitor_size& m : monitors) {
        made.push_back({"Meta-" + std::to_string(made.size()), m.width, m.height, 1});
    }
    return made;
}

std::optional<picture> mutter_session::shot(const std::string&) const { return std::nullopt; }

void mutter_session::kill_compositor() {
    if (compositor_pid > 0) ::kill(compositor_pid, SIGKILL);
    compositor_pid = -1;
}

}  // namespace e2e
