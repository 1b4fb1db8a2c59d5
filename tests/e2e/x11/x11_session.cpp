/*
 * Runs and watches the programs of the end-to-end tests: each program starts under `timeout` with
 * an environment merged from the caller's, and can be waited for, stopped, or run to completion
 * with its output captured. x_server starts an Xvfb that reports its own display, and its tool()
 * runs X clients such as xdotool, xwininfo and ImageMagick's `import` against it, which the
 * screenshot, window and polling helpers build on. Polling helpers retry with short sleeps until a
 * deadline and report failure as an empty optional or false. daemon_session owns a world-readable
 * folder, an optional x_server and an xscreensaver process run as another user, and needs
 * start_server before command_until_drawn.
 */
#include "x11_session.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace e2e {

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened yields an empty string, which x_server::start relies on while the
// display number is not yet written.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// mkstemp creates the file and fills in the XXXXXX; only the name is wanted, so the descriptor is
// closed at once and the file left for the caller to remove.
std::string temporary_file(const std::string& stem) {
    std::string pattern = (fs::temp_directory_path() / ("vellomar-x11-" + stem + "-XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd >= 0) ::close(fd);
    return pattern;
}

// An inherited entry is dropped when an extra entry starts with its "NAME=" prefix, and the extras
// go last, so for a name given twice the extra's value wins. An entry with no '=' gives an empty
// prefix, which every extra matches.
std::vector<std::string> merged_environment(const std::vector<std::string>& extra) {
    std::vector<std::string> entries;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('=') + 1);
        bool replaced = false;
        for (const std::string& x : extra) replaced = replaced || x.rfind(name, 0) == 0;
        if (!replaced) entries.push_back(entry);
    }
    entries.insert(entries.end(), extra.begin(), extra.end());
    return entries;
}

// Folds a wait status into one number as a shell does: an exit code as it is, a signal as 128 plus
// its number, so SIGTERM (15) gives 143; anything else gives -1.
int status_of(int raw) {
    if (WIFEXITED(raw)) return WEXITSTATUS(raw);
    if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
    return -1;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Reads only binary P6 with a maximum of 255, three bytes a pixel; the width, height and maximum
// may each follow blanks and '#' comment lines.
std::optional<picture> read_ppm(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    in >> magic;
    if (magic != "P6") return std::nullopt;
    int values[3] = {};
    for (int& v : values) {
        in >> std::ws;
        while (in.peek() == '#') {
            std::string comment;
            std::getline(in, comment);
            in >> std::ws;
        }
        in >> v;
    }
    // Consumes the single blank that ends the header; without it every pixel would be read one
    // byte late.
    in.get();
    if (!in || values[2] != 255 || values[0] <= 0 || values[1] <= 0) return std::nullopt;
    picture p;
    p.width = values[0];
    p.height = values[1];
    // For 800x600 this is 1,440,000 bytes; a file shorter than that fails the read and gives no
    // picture.
    p.rgb.resize(static_cast<std::size_t>(p.width) * p.height * 3);
    in.read(reinterpret_cast<char*>(p.rgb.data()), static_cast<std::streamsize>(p.rgb.size()));
    if (!in) return std::nullopt;
    return p;
}

}  // namespace

std::string file_bytes(const std::string& path) { return slurp(path); }

// The returned pid is timeout's, not the program's; program_pid finds the program below it. The
// char* vectors point into full and env, which live until posix_spawnp returns. A pid of -1 marks
// a failed start, and every helper treats it as no process.
process spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
              std::chrono::seconds limit, const std::string& out_file, const std::string& err_file) {
    // `timeout` sends SIGTERM at the limit and SIGKILL 5 s later; it passes on a SIGTERM of its own.
    std::vector<std::string> full = {"timeout", "-k", "5", std::to_string(limit.count())};
    full.insert(full.end(), argv.begin(), argv.end());
    std::vector<char*> args;
    for (std::string& a : full) args.push_back(a.data());
    args.push_back(nullptr);
    std::vector<std::string> env = merged_environment(environment);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!out_file.empty()) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    // The same file for both streams is opened once and shared through dup2, so the two streams
    // write through one offset instead of overwriting each other; an empty name leaves the stream
    // inherited.
    if (!err_file.empty() && err_file == out_file) {
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    } else if (!err_file.empty()) {
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    process p;
    if (posix_spawnp(&p.pid, "timeout", &actions, nullptr, args.data(), envp.data()) != 0) p.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return p;
}

// Polls every 20 ms without blocking, so a limit of 0 checks once. Reaping sets pid to -1, so a
// later stop or wait cannot signal a pid the system has given to another process.
std::optional<int> wait_for_exit(process& p, std::chrono::milliseconds limit) {
    if (p.pid <= 0) return std::nullopt;
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int raw = 0;
        const pid_t done = ::waitpid(p.pid, &raw, WNOHANG);
        if (done == p.pid) {
            p.pid = -1;
            return status_of(raw);
        }
        // A waitpid error, such as a pid that is not this process's child, ends the wait with no
        // status rather than looping until the limit.
        if (done < 0 || std::chrono::steady_clock::now() >= end) return std::nullopt;
        std::this_thread::sleep_for(20ms);
    }
}

namespace {

// Each thread's children file lists the pids it started, separated by blanks; a process that is
// gone gives an empty list, as the error_code keeps the iterator from throwing.
std::vector<pid_t> children_of(pid_t parent) {
    std::vector<pid_t> children;
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(parent) + "/task", error)) {
        std::ifstream in(task.path() / "children");
        for (pid_t child = 0; in >> child;) children.push_back(child);
    }
    return children;
}

}  // namespace

// Under `timeout` the spawned program is timeout's first child; -1 before it starts or after it
// ends.
pid_t program_pid(const process& p) {
    if (p.pid <= 0) return -1;
    const std::vector<pid_t> children = children_of(p.pid);
    return children.empty() ? -1 : children.front();
}

std::optional<std::chrono::milliseconds> cpu_time(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (pid <= 0 || !std::getline(in, text)) return std::nullopt;
    // The name in parentheses may hold blanks; the fields after it count from the state, the
    // third field: utime and stime are the 14th and 15th.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::vector<std::string> values;
    for (std::string v; fields >> v;) values.push_back(v);
    if (values.size() < 13) return std::nullopt;
    // Counting from the state at index 0, the 14th and 15th fields are at indexes 11 and 12.
    const double ticks = std::stod(values[11]) + std::stod(values[12]);
    // Clock ticks to milliseconds: 250 ticks at 100 ticks a second give 2500 ms.
    return std::chrono::milliseconds(static_cast<long long>(ticks * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK))));
}

// SIGTERM goes to timeout, which passes it on; after 10 s without an exit, SIGKILL and a blocking
// wait follow so the child is always reaped.
void stop(process& p) {
    if (p.pid <= 0) return;
    ::kill(p.pid, SIGTERM);
    if (wait_for_exit(p, 10s)) return;
    ::kill(p.pid, SIGKILL);
    int raw = 0;
    ::waitpid(p.pid, &raw, 0);
    p.pid = -1;
}

// The wait allows 10 s beyond the limit, past timeout's SIGTERM at the limit and SIGKILL 5 s
// later, so timeout normally ends a hung program first and its status is reported; only if it
// still has not exited is it stopped here and -1 returned.
command_result run(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                   std::chrono::seconds limit) {
    const std::string out = temporary_file("out");
    const std::string err = temporary_file("err");
    process p = spawn(argv, environment, limit, out, err);
    std::optional<int> status = wait_for_exit(p, limit + 10s);
    if (!status) {
        stop(p);
        status = -1;
    }
    command_result result{*status, slurp(out), slurp(err)};
    fs::remove(out);
    fs::remove(err);
    return result;
}

// Xvfb searches for a free display itself and writes its number to fd 1 once it accepts
// connections. A number so reported is the server's own: it holds the display's listening
// socket, which no other server can bind, so no guess by timing or lock files is needed.
x_server::x_server(int width, int height, const std::string& user, const std::vector<std::string>& options) {
    // The screen is width x height at 24 bits a pixel, e.g. "800x600x24".
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // -displayfd 1 has the server write its display number to stdout, which start sends to a file;
    // -noreset keeps the server from resetting when its last client disconnects.
    std::vector<std::string> argv = {"Xvfb", "-displayfd", "1", "-screen", "0", screen, "-noreset", "-nolisten", "tcp"};
    argv.insert(argv.end(), options.begin(), options.end());
    // Prefixed, the chain becomes timeout, runuser, Xvfb, which kill_server walks down.
    if (!user.empty()) argv.insert(argv.begin(), {"runuser", "-u", user, "--"});
    start(argv);
}

x_server::x_server(const std::vector<std::string>& command) { start(command); }

// The number counts only once a full line ends with a newline, so a half-written number is never
// taken: "3\n" gives ":3". A server that exits first ends the wait at once, and no number means
// the server is stopped and an exception thrown.
void x_server::start(const std::vector<std::string>& command) {
    const std::string number_file = temporary_file("display");
    server = spawn(command, {}, 900s, number_file, "/dev/null");
    const auto end = std::chrono::steady_clock::now() + 120s;
    while (std::chrono::steady_clock::now() < end) {
        const std::string number = slurp(number_file);
        if (!number.empty() && number.back() == '\n') {
            name = ":" + number.substr(0, number.size() - 1);
            break;
        }
        if (wait_for_exit(server, 50ms)) break;
    }
    fs::remove(number_file);
    if (name.empty()) {
        stop(server);
        throw std::runtime_error("the X server " + command.front() + " did not report a display");
    }
}

void x_server::kill_server() {
    // Under `timeout` (and runuser, for a user of its own) the server is the last of the line.
    pid_t last = server.pid;
    // Follows the first child at each level to the deepest process; a chain with no children
    // leaves last at server.pid, and nothing is killed.
    for (std::vector<pid_t> next = children_of(last); !next.empty(); next = children_of(last)) last = next.front();
    if (last != server.pid) ::kill(last, SIGKILL);
}

x_server::~x_server() { stop(server); }

// Every X client run through here gets this server's environment entry and run's default limit.
command_result x_server::tool(std::vector<std::string> argv) const { return run(argv, {environment()}); }

namespace {

std::vector<std::string> saver_command(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {VELLOMAR};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
}

// The server's entry comes first, so an entry the caller passes is appended after it.
std::vector<std::string> saver_environment(const x_server& x, const std::vector<std::string>& environment) {
    std::vector<std::string> env = {x.environment()};
    env.insert(env.end(), environment.begin(), environment.end());
    return env;
}

}  // namespace

// The 300 s limit means a saver that never ends is ended by timeout.
process start_saver(const x_server& x, const std::vector<std::string>& arguments,
                    const std::vector<std::string>& environment) {
    return spawn(saver_command(arguments), saver_environment(x, environment), 300s);
}

command_result run_saver(const x_server& x, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment) {
    return run(saver_command(arguments), saver_environment(x, environment));
}

// mkstemp created the name without ".ppm", and `import` writes the name with it, so both files are
// removed.
std::optional<picture> screenshot(const x_server& x, const std::string& window) {
    const std::string file = temporary_file("shot") + ".ppm";
    std::optional<picture> p;
    if (x.tool({"import", "-silent", "-window", window, "-depth", "8", "ppm:" + file}).status == 0) p = read_ppm(file);
    fs::remove(file);
    fs::remove(file.substr(0, file.size() - 4));
    return p;
}

// The title is a regular expression anchored at both ends, so only whole titles match and callers
// escape characters such as parentheses; ids come back one a line in decimal.
std::vector<std::string> windows_named(const x_server& x, const std::string& name) {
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
    // Each "Key: value" line is split at its first colon with the key's leading blanks cut; fields
    // whose keys never appear keep geometry's defaults.
    for (const std::string& line : lines_of(r.out)) {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string key = line.substr(0, colon);
        key.erase(0, key.find_first_not_of(' '));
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

// Only lines whose first non-blank text starts with "0x" name windows; the id runs to the next
// blank, in the order xwininfo prints them.
std::vector<std::string> root_children(const x_server& x) {
    std::vector<std::string> ids;
    for (const std::string& line : lines_of(x.tool({"xwininfo", "-root", "-children"}).out)) {
        const std::size_t start = line.find_first_not_of(' ');
        if (start != std::string::npos && line.compare(start, 2, "0x") == 0) {
            ids.push_back(line.substr(start, line.find(' ', start) - start));
        }
    }
    return ids;
}

// The id stays empty if no window of that exact title appears within 30 s; the xmessage process
// runs until the caller stops owner.
foreign_window open_foreign_window(const x_server& x, const std::string& title, int width, int height) {
    foreign_window w;
    // Black on black, so that only what the saver draws shows.
    w.owner = spawn({"xmessage", "-geometry", std::to_string(width) + "x" + std::to_string(height), "-title", title,
                     "-bg", "black", "-fg", "black", "a window of the test"},
                    {x.environment()}, 300s, "/dev/null", "/dev/null");
    if (const auto id = wait_for_window(x, title, 30s)) w.id = *id;
    return w;
}

// Compares the pictures as shapes: each pixel's channel sum is divided by the picture's brightest
// sum, and the result is the root mean square of the differences, from 0 to 1. A pixel of 300 in a
// picture whose brightest is 600, and of 150 where the brightest is 300, both give 0.5, so an even
// dimming counts as no change. Unequal sizes give -1.
double shape_difference(const picture& a, const picture& b) {
    if (a.width != b.width || a.height != b.height) return -1;
    const auto grey = [](const picture& p) {
        std::vector<double> values(p.rgb.size() / 3);
        double brightest = 0;
        for (std::size_t k = 0; k < values.size(); ++k) {
            values[k] = p.rgb[3 * k] + p.rgb[3 * k + 1] + p.rgb[3 * k + 2];
            brightest = std::max(brightest, values[k]);
        }
        if (brightest > 0) {
            for (double& v : values) v /= brightest;
        }
        return values;
    };
    const std::vector<double> first = grey(a);
    const std::vector<double> second = grey(b);
    double sum = 0;
    for (std::size_t k = 0; k < first.size(); ++k) sum += (first[k] - second[k]) * (first[k] - second[k]);
    return first.empty() ? 0 : std::sqrt(sum / static_cast<double>(first.size()));
}

bool wait_for_frames(const x_server& x, const std::string& window, int count, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    std::optional<picture> last = screenshot(x, window);
    int changes = 0;
    while (changes < count && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(20ms);
        std::optional<picture> next = screenshot(x, window);
        if (!next) continue;
        // A change counts only against the last screenshot that succeeded; failed screenshots are
        // skipped, and the first good one only sets the base.
        if (last && next->rgb != last->rgb) ++changes;
        last = std::move(next);
    }
    return changes >= count;
}

// Returns the first screenshot whose measured brightest value exceeds 60, retrying every 250 ms
// until the limit.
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

// A failed xdotool search throws from windows_named rather than being retried.
std::optional<std::string> wait_for_window(const x_server& x, const std::string& name, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        const std::vector<std::string> found = windows_named(x, name);
        if (!found.empty()) return found.front();
        std::this_thread::sleep_for(100ms);
    }
    return std::nullopt;
}

// Returns nothing on success and the reason otherwise; the system user, without a home and with a
// nologin shell, is added only when `id` does not know it, and runuser must then be able to run
// `true` as it.
std::optional<std::string> make_saver_user(const std::string& user) {
    if (run({"id", "-u", user}).status != 0) {
        const command_result added = run({"useradd", "--system", "--no-create-home", "--home-dir", "/nonexistent",
                                          "--shell", "/usr/sbin/nologin", user});
        if (added.status != 0) return "useradd " + user + " failed: " + added.err;
    }
    const command_result can_run = run({"runuser", "-u", user, "--", "true"});
    if (can_run.status != 0) return "the user " + user + " cannot run programs on this machine: " + can_run.err;
    return std::nullopt;
}

namespace {

// A new folder below the temporary folder that every user may enter and read.
std::string open_folder(const std::string& prefix) {
    // mkdtemp creates the folder readable only by its owner; the permissions are then widened to
    // rwxr-xr-x so another user can reach the home inside it.
    std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp " + pattern + " failed");
    fs::permissions(pattern, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    return pattern;
}

}  // namespace

// The folder is created in the initializer list, before home is made inside it; home belongs to
// the running user until start_server hands it over.
daemon_session::daemon_session(std::string user_name, const std::string& folder_prefix)
    : user(std::move(user_name)), folder(open_folder(folder_prefix)), home(folder + "/home") {
    fs::create_directory(home);
}

// The daemon is stopped while its X server still runs, then the server is stopped, and only then
// is the folder with home and log removed.
daemon_session::~daemon_session() {
    stop(daemon);
    x.reset();
    fs::remove_all(folder);
}

void daemon_session::start_server(const std::vector<std::string>& command) {
    // The user must own home for xscreensaver, run as that user, to write there.
    if (run({"chown", "-R", user, home}).status != 0) throw std::runtime_error("chown " + home + " failed");
    if (command.empty()) {
        // With no command, an 800x600 Xvfb runs as the session's user.
        x.emplace(800, 600, user);
    } else {
        x.emplace(command);
    }
}

std::optional<picture> daemon_session::command_until_drawn(const std::vector<std::string>& command) {
    // Both of the daemon's streams go to one log file. x must already be set, since as_user reads
    // its environment.
    daemon = spawn(as_user({"xscreensaver", "-no-splash", "-verbose"}), {}, 300s, log(), log());
    std::vector<std::string> argv = {"xscreensaver-command"};
    argv.insert(argv.end(), command.begin(), command.end());
    std::optional<picture> shown;
    // Up to 20 tries a second apart: xscreensaver-command fails until the daemon is ready, and
    // after a success the root window has 10 s to show a drawing.
    for (int attempt = 0; attempt < 20 && !shown; ++attempt) {
        std::this_thread::sleep_for(1s);
        if (run(as_user(argv)).status == 0) shown = wait_for_drawing(*x, "root", 10s);
    }
    return shown;
}

std::vector<std::string> daemon_session::as_user(const std::vector<std::string>& argv) const {
    // env sets HOME to the session's home and adds the server's environment entry before the
    // command runs as the user.
    std::vector<std::string> full = {"runuser", "-u", user, "--", "env", "HOME=" + home, x->environment()};
    full.insert(full.end(), argv.begin(), argv.end());
    return full;
}

std::string daemon_session::log() const { return folder + "/daemon.log"; }

}  // namespace e2e
