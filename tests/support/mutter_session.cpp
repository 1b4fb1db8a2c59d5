/*
 * Starts mutter, or another program given to the protected constructor, through mutter.sh. It runs
 * headless with one virtual monitor per size, then reads the session bus address from the first
 * line of the folder's bus file. A mutter_bus client is kept running on that bus for the session's
 * whole life. Keys and pointer motion go to it as text lines written into a FIFO. Each answer is a
 * line appended to bus.done after the first "ready" line, and bus_answers counts the commands sent
 * so far, so each call finds its own line. outputs() is built from the requested sizes, not asked
 * of mutter.
 */
#include "support/mutter_session.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace e2e {

namespace {

// Lines come without their newlines, and an empty file gives no lines.
std::vector<std::string> lines_of(const std::string& path) {
    std::istringstream text(file_bytes(path));
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
}

// mutter.sh's arguments.
std::vector<std::string> headless(const std::string& program, const std::vector<monitor_size>& monitors,
                                  bool system_bus) {
    // For example, ("mutter", {{1920, 1080}}, true) gives --system-bus mutter --headless --wayland
    // --no-x11 --virtual-monitor 1920x1080, with --system-bus placed ahead of the program.
    std::vector<std::string> command;
    if (system_bus) command.push_back("--system-bus");
    for (const std::string& word :
         {program, std::string("--headless"), std::string("--wayland"), std::string("--no-x11")}) {
        command.push_back(word);
    }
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
    : compositor_session(user_name, MUTTER_SCRIPT, headless(program, sizes, system_bus), program), monitors(sizes) {
    // When the base class reports the compositor unavailable, no bus address is read and no client
    // is started.
    if (unavailable()) return;
    // at(0) throws std::out_of_range if the bus file has no line.
    bus = lines_of(folder + "/bus").at(0);
    client_environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus);
    open_remote_desktop();
}

mutter_session::~mutter_session() { stop(bus_client); }

void mutter_session::open_remote_desktop() {
    const std::string commands = folder + "/bus.commands";
    // mutter_bus runs as the session's user, so the FIFO is handed to that user before the client
    // opens it.
    if (::mkfifo(commands.c_str(), 0600) != 0 || run({"chown", user, commands}).status != 0) {
        throw std::runtime_error("cannot make " + commands);
    }
    // The compositor puts its services on the bus after its socket: the client tries until they
    // are there.
    const auto end = std::chrono::steady_clock::now() + 120s;
    while (std::chrono::steady_clock::now() < end) {
        // Each try starts a new client. One that fails to open its session exits, and the loop
        // starts another after 200 ms until two minutes have passed.
        bus_client = start({MUTTER_BUS, commands, folder + "/bus.done"}, "bus.log", 900s);
        // Waits until the client has written "ready" or has exited, whichever comes first.
        while (lines_of(folder + "/bus.done").empty() && !wait_for_exit(bus_client, 0ms)) {
            std::this_thread::sleep_for(20ms);
        }
        if (!lines_of(folder + "/bus.done").empty()) return;
        std::this_thread::sleep_for(200ms);
    }
    throw std::runtime_error("no RemoteDesktop session: " + log_text("bus.log") + compositor_log());
}

std::string mutter_session::bus_command(const std::string& command) const {
    std::ofstream(folder + "/bus.commands") << command << "\n";
    const std::size_t wanted = 2 + static_cast<std::size_t>(bus_answers++);
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < end) {
        const std::vector<std::string> answers = lines_of(folder + "/bus.done");
        if (answers.size() >= wanted) return answers[wanted - 1];
        // Stops waiting once the client is gone, rather than running out the full minute.
        if (program_pid(bus_client) < 0) break;
        std::this_thread::sleep_for(20ms);
    }
    throw std::runtime_error("mutter_bus did not answer " + command + ": " + log_text("bus.log"));
}

void mutter_session::key(unsigned evdev_code) const {
    const std::string answer = bus_command("key " + std::to_string(evdev_code));
    if (answer != "done") throw std::runtime_error("the key was refused: " + answer);
}

void mutter_session::pointer_by(double dx, double dy) const {
    const std::string answer = bus_command("motion " + std::to_string(dx) + " " + std::to_string(dy));
    if (answer != "done") throw std::runtime_error("the pointer motion was refused: " + answer);
}

std::optional<int> mutter_session::key_until_exit(process& p, unsigned evdev_code) const {
    // Waits 1, 2, 4, 8 and 16 seconds after successive presses: five keys, and at most 31 seconds
    // in all.
    for (auto wait = 1s; wait <= 16s; wait *= 2) {
        key(evdev_code);
        if (const auto status = wait_for_exit(p, wait)) return status;
    }
    return std::nullopt;
}

std::vector<desktop_output> mutter_session::outputs() const {
    std::vector<desktop_output> made;
    for (const monitor_size& m : monitors) {
        // Names follow the order of the sizes, Meta-0, Meta-1, and so on, each at scale 1.
        made.push_back({"Meta-" + std::to_string(made.size()), m.width, m.height, 1});
    }
    return made;
}

std::optional<picture> mutter_session::shot(const std::string&) const { return std::nullopt; }

}  // namespace e2e
