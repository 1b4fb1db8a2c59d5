#include "support/sway_session.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/ppm.h"

namespace e2e {

namespace {

namespace fs = std::filesystem;

// Polls until the file has that many lines.
bool wait_for_lines(const std::string& path, int count) {
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < end) {
        std::istringstream text(file_bytes(path));
        int lines = 0;
        for (std::string line; std::getline(text, line);) ++lines;
        if (lines >= count) return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

}  // namespace

sway_session::sway_session(const std::string& user_name, int width, int height, int scale)
    : sway_session(user_name, SWAY, {std::to_string(width) + "x" + std::to_string(height), std::to_string(scale)},
                   "sway") {}

sway_session::sway_session(const std::string& user_name, const std::string& script,
                           const std::vector<std::string>& arguments, const std::string& compositor_name)
    : user(user_name) {
    if (const auto cannot = make_saver_user(user)) {
        why_not = cannot;
        return;
    }
    if (run({"runuser", "-u", user, "--", "test", "-x", WAYLAND_POINTER}).status != 0) {
        why_not = "the user " + user + " cannot run the programs of this build tree (is a folder above it closed to others?)";
        return;
    }
    std::string pattern = (fs::temp_directory_path() / "vellomar-sway-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder = pattern;
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    runtime = folder + "/runtime";
    std::vector<std::string> command = {"sh", script, user, folder};
    command.insert(command.end(), arguments.begin(), arguments.end());
    compositor = spawn(command, {}, 900s, folder + "/" + compositor_name + ".log",
                       folder + "/" + compositor_name + ".log");
    // Only sway has an IPC socket.
    const bool with_ipc = compositor_name == "sway";
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < end && socket.empty()) {
        std::this_thread::sleep_for(100ms);
        if (!fs::exists(runtime)) continue;
        std::string ipc;
        std::string display;
        for (const auto& entry : fs::directory_iterator(runtime)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("sway-ipc", 0) == 0) ipc = entry.path().string();
            if (name.rfind("wayland-", 0) == 0 && name.find(".lock") == std::string::npos) display = name;
        }
        if (!with_ipc && !display.empty()) socket = display;
        if (with_ipc && !ipc.empty() && !display.empty()) {
            socket = display;
            sway_ipc = ipc;
            if (swaymsg({"-t", "get_outputs"}).status != 0) socket.clear();
        }
    }
    if (socket.empty()) {
        throw std::runtime_error(compositor_name + " did not start: " + file_bytes(folder + "/" + compositor_name + ".log"));
    }
    compositor_pid = std::stoi(file_bytes(folder + "/" + compositor_name + ".pid"));
}

sway_session::~sway_session() {
    if (why_not) return;
    stop(pointer_device);
    if (compositor_pid > 0) ::kill(compositor_pid, SIGTERM);
    stop(compositor);
    fs::remove_all(folder);
}

std::vector<std::string> sway_session::as_user(const std::vector<std::string>& argv) const {
    std::vector<std::string> full = {"runuser", "-u", user, "--", "env", "XDG_RUNTIME_DIR=" + runtime,
                                     "WAYLAND_DISPLAY=" + socket, "SWAYSOCK=" + sway_ipc};
    full.insert(full.end(), argv.begin(), argv.end());
    return full;
}

command_result sway_session::swaymsg(const std::vector<std::string>& arguments) const {
    std::vector<std::string> argv = {"swaymsg"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return run(as_user(argv));
}

std::string sway_session::add_output(int x, int y, int width, int height, int scale) {
    if (swaymsg({"create_output"}).status != 0) throw std::runtime_error("create_output failed");
    const std::string name = "HEADLESS-" + std::to_string(++outputs);
    const command_result placed =
        swaymsg({"output", name, "pos", std::to_string(x), std::to_string(y), "res",
                 std::to_string(width) + "x" + std::to_string(height), "scale", std::to_string(scale)});
    if (placed.status != 0) throw std::runtime_error("output " + name + " failed: " + placed.out + placed.err);
    return name;
}

std::optional<picture> sway_session::shot(const std::string& output) const {
    const command_result taken = run(as_user({"grim", "-t", "ppm", "-o", output, "-"}));
    if (taken.status != 0) return std::nullopt;
    return support::parse_ppm(taken.out);
}

std::optional<picture> sway_session::wait_for_figure(const std::string& output, std::chrono::seconds limit) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (auto p = shot(output); p && shows_figure(*p)) return p;
        std::this_thread::sleep_for(200ms);
    }
    return std::nullopt;
}

bool sway_session::wait_for_frames(const std::string& output, int count, std::chrono::seconds limit) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    std::optional<picture> last = shot(output);
    int changes = 0;
    while (changes < count && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(100ms);
        std::optional<picture> now = shot(output);
        if (now && (!last || now->rgb != last->rgb)) {
            ++changes;
            last = now;
        }
    }
    return changes >= count;
}

void sway_session::add_pointer() {
    const std::string commands = folder + "/pointer.commands";
    if (::mkfifo(commands.c_str(), 0600) != 0 || run({"chown", user, commands}).status != 0) {
        throw std::runtime_error("cannot make " + commands);
    }
    pointer_device = start({WAYLAND_POINTER, commands, folder + "/pointer.done"}, "pointer.log", 900s);
    if (!wait_for_lines(folder + "/pointer.done", 1)) throw std::runtime_error("no virtual pointer: " + log_text("pointer.log"));
}

void sway_session::move_pointer(const std::string& command) {
    std::ofstream(folder + "/pointer.commands") << command << "\n";
    if (!wait_for_lines(folder + "/pointer.done", 2 + pointer_moves++)) throw std::runtime_error("the pointer did not move");
}

void sway_session::pointer_to(int x, int y, int layout_width, int layout_height) {
    move_pointer("absolute " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(layout_width) + " " +
                 std::to_string(layout_height));
}

void sway_session::pointer_by(int dx, int dy) { move_pointer("relative " + std::to_string(dx) + " " + std::to_string(dy)); }

void sway_session::click(std::uint32_t code) { move_pointer("click " + std::to_string(code)); }

std::optional<int> sway_session::key_until_exit(process& p, const std::string& text) const {
    for (int wait_ms = 100; wait_ms <= 6400; wait_ms *= 2) {
        const command_result typed = run(as_user({"wtype", "-s", std::to_string(wait_ms), text}));
        if (typed.status != 0) throw std::runtime_error("wtype failed: " + typed.err);
        if (const auto status = wait_for_exit(p, 5s)) return status;
    }
    return std::nullopt;
}

void sway_session::kill_compositor() {
    if (compositor_pid > 0) ::kill(compositor_pid, SIGKILL);
    compositor_pid = -1;
}

process sway_session::start(const std::vector<std::string>& argv, const std::string& log,
                            std::chrono::seconds limit) const {
    // The shell writes its pid and becomes the program: the pid is the program's.
    std::vector<std::string> with_pid = {"sh", "-c", "echo $$ > \"$0\"; exec \"$@\"", log_path(log) + ".pid"};
    with_pid.insert(with_pid.end(), argv.begin(), argv.end());
    return spawn(as_user(with_pid), {}, limit, log_path(log), log_path(log));
}

void sway_session::signal(const std::string& log, int number) const {
    const std::string pid = file_bytes(log_path(log) + ".pid");
    if (pid.empty() || ::kill(std::stoi(pid), number) != 0) throw std::runtime_error("no program of " + log);
}

std::string sway_session::log_text(const std::string& log) const { return file_bytes(log_path(log)); }

}  // namespace e2e
