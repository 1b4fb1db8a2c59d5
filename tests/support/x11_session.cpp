/*
 * Starts an X server for each test and wraps the X command-line tools that inspect it. x_server
 * learns its display name from the number the server writes to a temporary file, and finds the
 * real server process under its wrappers so it can be killed or paused. The free functions run the
 * saver with DISPLAY set, take screenshots with import, and parse the text that xdotool and
 * xwininfo print. The polling helpers build on screenshot and windows_named and always stop at a
 * deadline.
 */
#include "support/x11_session.h"

#include <signal.h>

#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/ppm.h"

namespace e2e {

namespace {

namespace fs = std::filesystem;

// getline drops the final newline, so "a\nb\n" gives two lines and empty text gives none.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

// Xvfb searches for a free display itself and writes its number to fd 1 once it accepts
// connections. A number so reported is the server's own: it holds the display's listening
// socket, which no other server can bind, so no guess by timing or lock files is needed.
x_server::x_server(int width, int height, const std::string& user, const std::vector<std::string>& options) {
    // For example, 800 and 600 give the screen "800x600x24", which is 24-bit depth.
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    std::vector<std::string> argv = {"Xvfb", "-displayfd", "1", "-screen", "0", screen, "-noreset", "-nolisten", "tcp"};
    argv.insert(argv.end(), options.begin(), options.end());
    // The runuser prefix goes in front, so the Xvfb command follows its "--".
    if (!user.empty()) argv.insert(argv.begin(), {"runuser", "-u", user, "--"});
    start(argv);
}

x_server::x_server(const std::vector<std::string>& command) { start(command); }

void x_server::start(const std::vector<std::string>& command) {
    const std::string number_file = temporary_file("display");
    // The server's fd 1 goes to number_file and its errors are discarded, with a limit of 900 s.
    server = spawn(command, {}, 900s, number_file, "/dev/null");
    const auto end = std::chrono::steady_clock::now() + 120s;
    while (std::chrono::steady_clock::now() < end) {
        const std::string number = file_bytes(number_file);
        // The number counts only once its newline has arrived, so a partly written number is never
        // read. For example, "12\n" gives ":12".
        if (!number.empty() && number.back() == '\n') {
            name = ":" + number.substr(0, number.size() - 1);
            break;
        }
        // This wait serves as the pause between reads, and it ends the loop early if the server
        // has already exited.
        if (wait_for_exit(server, 50ms)) break;
    }
    fs::remove(number_file);
    // A destructor does not run when a constructor throws, so the process must be stopped here.
    if (name.empty()) {
        stop(server);
        throw std::runtime_error("the X server " + command.front() + " did not report a display");
    }
}

void x_server::kill_server() {
    // The guard matters because server_pid returns -1 when there is no child, and kill with -1
    // would signal every process the caller may signal.
    if (const pid_t pid = server_pid(); pid > 0) ::kill(pid, SIGKILL);
}

void x_server::pause_server() { pause_process(server_pid()); }

pid_t x_server::server_pid() const {
    // Under `timeout` (and runuser, for a user of its own) the server is the last of the line.
    pid_t last = server.pid;
    // Follows the first child at each level. For example, timeout, then runuser, then Xvfb gives
    // the pid of Xvfb.
    for (std::vector<pid_t> next = children_of(last); !next.empty(); next = children_of(last)) last = next.front();
    return last != server.pid ? last : -1;
}

x_server::~x_server() { stop(server); }

command_result x_server::tool(const std::vector<std::string>& argv) const { return run(argv, {environment()}); }

namespace {

std::vector<std::string> saver_command(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {VELLOMAR};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
}

// DISPLAY comes first, and the caller's entries follow it.
std::vector<std::string> saver_environment(const x_server& x, const std::vector<std::string>& environment) {
    std::vector<std::string> env = {x.environment()};
    env.insert(env.end(), environment.begin(), environment.end());
    return env;
}

}  // namespace

process start_saver(const x_server& x, const std::vector<std::string>& arguments,
                    const std::vector<std::string>& environment) {
    return spawn(saver_command(arguments), saver_environment(x, environment), 300s);
}

command_result run_saver(const x_server& x, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment) {
    return run(saver_command(arguments), saver_environment(x, environment));
}

std::optional<picture> screenshot(const x_server& x, const std::string& window) {
    // The "ppm:" prefix given to import chooses the format, and the ".ppm" suffix keeps the name
    // recognizable.
    const std::string file = temporary_file("shot") + ".ppm";
    std::optional<picture> p;
    if (x.tool({"import", "-silent", "-window", window, "-depth", "8", "ppm:" + file}).status == 0)
        p = support::parse_ppm(file_bytes(file));
    fs::remove(file);
    // Also removes the bare name that temporary_file returned, with the four characters of ".ppm"
    // cut off.
    fs::remove(file.substr(0, file.size() - 4));
    return p;
}

std::vector<std::string> windows_named(const x_server& x, const std::string& name) {
    // The anchors make the match exact, so a search for "saver" does not find "saver 2". xdotool
    // prints one decimal id per line.
    const command_result r = x.tool({"xdotool", "search", "--name", "^" + name + "$"});
    // xdotool ends with 1 when it finds nothing, and also when it fails; only a failure says why.
    if (r.status != 0 && (r.status != 1 || !r.err.empty())) {
        throw std::runtime_error("xdotool search failed (" + std::to_string(r.status) + "): " + r.err);
    }
    return lines_of(r.out);
}

std::optional<geometry> window_geometry(const x_server& x, const std::string& window) {
    const command_result r = x.tool({"xwininfo", "-id", window});
    if (r.status != 0) return std::nullopt;
    geometry g;
    for (const std::string& line : lines_of(r.out)) {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string key = line.substr(0, colon);
        key.erase(0, key.find_first_not_of(' '));
        // The value starts two characters after the colon, past ": ", and is clamped to the end of
        // the line. For example, "  Width: 640" gives the key "Width" and the value "640". stoi
        // throws on a value that is not a number. A key that is absent keeps its default.
        const std::string value = line.substr(colon + 2 <= line.size() ? colon + 2 : line.size());
        if (key == "Absolute upper-left X") g.x = std::stoi(value);
        if (key == "Absolute upper-left Y") g.y = std::stoi(value);
        if (key == "Width") g.width = std::stoi(value);
        if (key == "Height") g.height = std::stoi(value);
        if (key == "Map State") g.viewable = value == "IsViewable";
        if (key == "Override Redirect State") g.override_redirect = value == "yes";
    }
    return g;
}

std::vector<std::string> root_children(const x_server& x) {
    std::vector<std::string> ids;
    // If the tool fails, its output is empty and so is the list.
    for (const std::string& line : lines_of(x.tool({"xwininfo", "-root", "-children"}).out)) {
        const std::size_t start = line.find_first_not_of(' ');
        if (start != std::string::npos && line.compare(start, 2, "0x") == 0) {
            // For example, the line "     0x200001 \"xmessage\": ..." gives "0x200001". These ids
            // are hexadecimal, unlike the decimal ids from windows_named.
            ids.push_back(line.substr(start, line.find(' ', start) - start));
        }
    }
    return ids;
}

foreign_window open_foreign_window(const x_server& x, const std::string& title, int width, int height) {
    foreign_window w;
    // Black on black, so that only what the saver draws shows.
    w.owner = spawn({"xmessage", "-geometry", std::to_string(width) + "x" + std::to_string(height), "-title", title,
                     "-bg", "black", "-fg", "black", "a window of the test"},
                    {x.environment()}, 300s, "/dev/null", "/dev/null");
    // If no window of that title appears within 30 s, the id stays empty while the owner process
    // keeps running.
    if (const auto id = wait_for_window(x, title, 30s)) w.id = *id;
    return w;
}

bool wait_for_frames(const x_server& x, const std::string& window, int count, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    // The first picture is the baseline. A failed screenshot is skipped and leaves last unchanged,
    // so a change is always measured against the last successful picture.
    std::optional<picture> last = screenshot(x, window);
    int changes = 0;
    while (changes < count && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(20ms);
        std::optional<picture> next = screenshot(x, window);
        if (!next) continue;
        if (last && next->rgb != last->rgb) ++changes;
        last = std::move(next);
    }
    return changes >= count;
}

std::optional<picture> wait_for_drawing(const x_server& x, const std::string& window, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        std::optional<picture> p = screenshot(x, window);
        // Above the faint rim that the first frames may leave.
        if (p && measure_figure(*p).brightest > 60) return p;
        std::this_thread::sleep_for(250ms);
    }
    return std::nullopt;
}

// A failure of windows_named throws out of this loop. When several windows match, the first one is
// returned.
std::optional<std::string> wait_for_window(const x_server& x, const std::string& name, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        const std::vector<std::string> found = windows_named(x, name);
        if (!found.empty()) return found.front();
        std::this_thread::sleep_for(100ms);
    }
    return std::nullopt;
}

}  // namespace e2e
