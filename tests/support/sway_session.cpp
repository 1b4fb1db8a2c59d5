/*
 * Runs a headless sway for the end-to-end tests and drives it. The constructors start it through
 * compositor_session, then wait until a socket named sway-ipc in the runtime folder answers
 * swaymsg, keeping it as SWAYSOCK in client_environment. Outputs are tracked in made, and new
 * names come from the first output's prefix plus the running count outputs_made. Keys and pointer
 * moves go to helper processes through named pipes, and each one is confirmed by a new line in a
 * done file, so key and move_pointer count their calls to know how many lines to wait for.
 */
#include "support/sway_session.h"

#include <sys/stat.h>

#include <algorithm>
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
    // Rereads the whole file every 20 ms for up to a minute; getline also counts a last line that
    // has no newline.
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

sway_session::sway_session(const std::string& user_name, int width, int height, int scale, const std::string& config,
                           const std::string& host)
    : sway_session(user_name, SWAY,
                   {std::to_string(width) + "x" + std::to_string(height), std::to_string(scale), config, host}, "sway",
                   {{host.empty() ? "HEADLESS-1" : "WL-1", width, height, static_cast<double>(scale)}}) {
    // Without a compositor there is no socket to wait for, so the constructor returns early.
    if (unavailable()) return;
    // Ready once its IPC socket answers too.
    const auto end = std::chrono::steady_clock::now() + 60s;
    // A socket found in the folder is kept only once get_outputs through swaymsg succeeds;
    // otherwise it is cleared and the search repeats every 100 ms until the minute runs out.
    while (client_environment.empty() && std::chrono::steady_clock::now() < end) {
        std::error_code missing;
        for (const auto& entry : fs::directory_iterator(runtime_folder(), missing)) {
            const std::string name = entry.path().filename().string();
            // rfind from position 0 is a prefix test; if several entries match, the last one
            // listed is kept.
            if (name.rfind("sway-ipc", 0) == 0) client_environment = {"SWAYSOCK=" + entry.path().string()};
        }
        if (!client_environment.empty() && swaymsg({"-t", "get_outputs"}).status != 0) client_environment.clear();
        if (client_environment.empty()) std::this_thread::sleep_for(100ms);
    }
    if (client_environment.empty())
        throw std::runtime_error("sway did not answer on its IPC socket: " + compositor_log());
}

sway_session::sway_session(const std::string& user_name, const std::string& script,
                           const std::vector<std::string>& arguments, const std::string& name_of_compositor,
                           std::vector<desktop_output> outputs)
    : compositor_session(user_name, script, arguments, name_of_compositor), made(std::move(outputs)),
      output_prefix(made.front().name.substr(0, made.front().name.find('-') + 1)) {}

sway_session::~sway_session() {
    // Ends the helper input processes, if any were started, before the compositor session itself
    // goes down.
    stop(pointer_device);
    stop(keyboard_device);
}

command_result sway_session::swaymsg(const std::vector<std::string>& arguments) const {
    std::vector<std::string> argv = {"swaymsg"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return run(as_user(argv));
}

std::string sway_session::add_output(int x, int y, int width, int height, int scale) {
    if (swaymsg({"create_output"}).status != 0) throw std::runtime_error("create_output failed");
    // sway numbers each output it makes once, whether the earlier ones are still there or not.
    std::string name = output_prefix + std::to_string(++outputs_made);
    const command_result placed =
        swaymsg({"output", name, "pos", std::to_string(x), std::to_string(y), "res",
                 std::to_string(width) + "x" + std::to_string(height), "scale", std::to_string(scale)});
    // The message carries both swaymsg's output and its errors.
    if (placed.status != 0) throw std::runtime_error("output " + name + " failed: " + placed.out + placed.err);
    // Recorded so that outputs() reports it; forget_output later removes every entry with that
    // name.
    made.push_back({name, width, height, static_cast<double>(scale)});
    return name;
}

void sway_session::forget_output(const std::string& name) {
    made.erase(std::remove_if(made.begin(), made.end(), [&name](const desktop_output& o) { return o.name == name; }),
               made.end());
}

std::optional<picture> sway_session::shot(const std::string& output) const {
    // grim writes the PPM to standard output ("-"); a failed capture gives nothing rather than an
    // error.
    const command_result taken = run(as_user({"grim", "-t", "ppm", "-o", output, "-"}));
    if (taken.status != 0) return std::nullopt;
    return support::parse_ppm(taken.out);
}

std::optional<picture> sway_session::wait_for_figure(const std::string& output, std::chrono::seconds limit) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        // A failed shot or one without the figure just waits 200 ms and tries again until the
        // limit.
        if (auto p = shot(output); p && shows_figure(*p)) return p;
        std::this_thread::sleep_for(200ms);
    }
    return std::nullopt;
}

bool sway_session::wait_for_frames(const std::string& output, int count, std::chrono::seconds limit) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    // Failed shots are skipped and never count. If this first shot fails, the first one that
    // succeeds later counts as a change.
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

namespace {

// Starts a device client that reads its commands from FOLDER/NAME.commands and tells each done in
// FOLDER/NAME.done.
process start_device(const sway_session& sway, const std::string& program, const std::string& name) {
    const std::string commands = sway.log_path(name + ".commands");
    // The pipe is handed to the session's user so the device, started as that user, can open it;
    // mkfifo fails if the file already exists.
    if (::mkfifo(commands.c_str(), 0600) != 0 || run({"chown", sway.user, commands}).status != 0) {
        throw std::runtime_error("cannot make " + commands);
    }
    process device = sway.start({program, commands, sway.log_path(name + ".done")}, name + ".log", 900s);
    // The device's first line in the done file is "ready", written once its device exists.
    if (!wait_for_lines(sway.log_path(name + ".done"), 1)) {
        throw std::runtime_error("no virtual " + name + ": " + sway.log_text(name + ".log"));
    }
    return device;
}

}  // namespace

void sway_session::add_pointer() { pointer_device = start_device(*this, WAYLAND_POINTER, "pointer"); }

void sway_session::add_keyboard() { keyboard_device = start_device(*this, WAYLAND_KEYBOARD, "keyboard"); }

void sway_session::key(std::uint32_t code, bool pressed) {
    std::ofstream(folder + "/keyboard.commands") << (pressed ? "press " : "release ") << code << "\n";
    // The done file holds "ready" plus one line per handled command, so the n-th key change
    // (key_changes counting from 0) waits for 2 + n lines: the first waits for 2, the second for
    // 3.
    if (!wait_for_lines(folder + "/keyboard.done", 2 + key_changes++)) {
        throw std::runtime_error("the key did not change");
    }
}

void sway_session::move_pointer(const std::string& command) {
    std::ofstream(folder + "/pointer.commands") << command << "\n";
    // Has its own counter because the pointer writes to its own done file; clicks and both kinds
    // of move share this count.
    if (!wait_for_lines(folder + "/pointer.done", 2 + pointer_moves++))
        throw std::runtime_error("the pointer did not move");
}

void sway_session::pointer_to(int x, int y, int layout_width, int layout_height) {
    move_pointer("absolute " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(layout_width) + " " +
                 std::to_string(layout_height));
}

void sway_session::pointer_by(int dx, int dy) {
    move_pointer("relative " + std::to_string(dx) + " " + std::to_string(dy));
}

void sway_session::click(std::uint32_t code) { move_pointer("click " + std::to_string(code)); }

std::optional<int> sway_session::key_until_exit(process& p, const std::string& text) const {
    // Tries with delays of 100, 200, 400 and so on up to 6400 ms, seven runs in all, each followed
    // by up to 5 s of waiting for the process to exit.
    for (int wait_ms = 100; wait_ms <= 6400; wait_ms *= 2) {
        const command_result typed = run(as_user({"wtype", "-s", std::to_string(wait_ms), text}));
        if (typed.status != 0) throw std::runtime_error("wtype failed: " + typed.err);
        if (const auto status = wait_for_exit(p, 5s)) return status;
    }
    return std::nullopt;
}

}  // namespace e2e
