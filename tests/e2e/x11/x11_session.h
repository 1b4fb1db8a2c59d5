#pragma once
// What the native saver's end-to-end tests drive: an Xvfb server of their own, processes under
// `timeout`, and the X command-line tools (xdotool, xwininfo, xmessage, ImageMagick's import).
// No X header is needed here: the tests see the server only as those tools and the saver do.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/figure.h"
#include "support/picture.h"

namespace e2e {

using namespace std::chrono_literals;

struct process {
    pid_t pid = -1;
};

// Starts argv[0] found on PATH, under `timeout` with the given limit, with extra environment
// entries ("NAME=value") over the test's own. stdout and stderr go to the files given, if any
// (both into one when the names are the same).
process spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {},
              std::chrono::seconds limit = 120s, const std::string& out_file = {}, const std::string& err_file = {});

// The exit status once the process has ended within the limit (128 + n after signal n), or
// nothing while it still runs.
std::optional<int> wait_for_exit(process& p, std::chrono::milliseconds limit);

// Ends the process if it still runs (SIGTERM, then SIGKILL) and reaps it.
void stop(process& p);

// The program that `timeout` runs for a process of spawn(), or -1 when there is none (yet).
pid_t program_pid(const process& p);

// The CPU time (user and system) a running process has used so far, or nothing once it is gone.
std::optional<std::chrono::milliseconds> cpu_time(pid_t pid);

// The file's bytes; empty when it cannot be read.
std::string file_bytes(const std::string& path);

struct command_result {
    int status;
    std::string out;
    std::string err;
};

// Runs a command to its end, under `timeout`.
command_result run(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {},
                   std::chrono::seconds limit = 30s);

// An Xvfb on a display that it chose itself, ended with the object; run as the given user when
// there is one, with the extra server options given (such as "-extension", "GLX").
class x_server {
public:
    x_server(int width, int height, const std::string& user = {}, const std::vector<std::string>& options = {});
    // Any other server, started by the command given, which writes its display number to its fd 1
    // once it accepts connections (Xorg -displayfd 1).
    explicit x_server(const std::vector<std::string>& command);
    ~x_server();
    x_server(const x_server&) = delete;
    x_server& operator=(const x_server&) = delete;

    const std::string& display() const { return name; }
    std::string environment() const { return "DISPLAY=" + name; }
    // Runs a tool on this display.
    command_result tool(std::vector<std::string> argv) const;
    // Kills the server at once (SIGKILL), as a crash of the X server would end it.
    void kill_server();

private:
    void start(const std::vector<std::string>& command);

    std::string name;
    process server;
};

// The saver of this build (`vellomar`) on the server, with the arguments and extra environment
// entries given: started under `timeout` with a limit of 300 s, or run to its end as run() runs a
// command.
process start_saver(const x_server& x, const std::vector<std::string>& arguments,
                    const std::vector<std::string>& environment = {});
command_result run_saver(const x_server& x, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment = {});

using support::picture;

// The window's contents as the server shows them ("root" for the whole screen).
std::optional<picture> screenshot(const x_server& x, const std::string& window);

// Top-level and other windows whose name is exactly `name`, in decimal; throws when xdotool
// fails, so that a failure never reads as "no such window".
std::vector<std::string> windows_named(const x_server& x, const std::string& name);

struct geometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool viewable = false;
    bool override_redirect = false;
};
std::optional<geometry> window_geometry(const x_server& x, const std::string& window);

// The ids of the root window's children, as xwininfo lists them.
std::vector<std::string> root_children(const x_server& x);

// A black window made by another client (xmessage), for the saver to draw into.
struct foreign_window {
    process owner;
    std::string id;  // decimal
};
foreign_window open_foreign_window(const x_server& x, const std::string& title, int width, int height);

// What a screenshot shows of the saver's figure.
using support::figure;
using support::measure_figure;

// The root-mean-square difference of two pictures of the same size with the tint taken out: each
// as grey (r + g + b) stretched so that its brightest pixel is 1. A picture that only changed its
// tint differs by the rounding of its 8-bit channels alone; -1 for pictures of different sizes.
double shape_difference(const picture& a, const picture& b);

// Polls until the picture of the window has changed `count` times since the call: evidence that
// the saver drew that many more frames, and so handled what reached it before them.
bool wait_for_frames(const x_server& x, const std::string& window, int count, std::chrono::seconds limit = 60s);

// Polls until the window shows something other than black.
std::optional<picture> wait_for_drawing(const x_server& x, const std::string& window,
                                        std::chrono::seconds limit = 60s);

// XScreenSaver's daemon will not run hacks as root, so its tests run it as a system user of
// their own. Makes that user when it does not exist yet; returns why it cannot run programs, or
// nothing when it can (a build root closed to others, mode 0700, lets no such user start one).
std::optional<std::string> make_saver_user(const std::string& user);

// The daemon as such a user: the user's home in a new folder that every user may enter, the
// user's X server of 800x600, and the daemon, all ended with the object.
class daemon_session {
public:
    daemon_session(std::string user, const std::string& folder_prefix);
    ~daemon_session();
    daemon_session(const daemon_session&) = delete;
    daemon_session& operator=(const daemon_session&) = delete;

    // Hands the home, as the test has filled it, to the user and starts the user's X server, or
    // the server that the command starts (as x_server does) when one is given.
    void start_server(const std::vector<std::string>& command = {});
    // Starts the daemon, then sends it the command (xscreensaver-command's arguments) until the
    // screen shows a picture: the daemon takes a few seconds before it heeds commands.
    std::optional<picture> command_until_drawn(const std::vector<std::string>& command);
    // The command line that runs argv as the user, with its home, on its server.
    std::vector<std::string> as_user(const std::vector<std::string>& argv) const;
    std::string log() const;

    const std::string user;
    const std::string folder;
    const std::string home;
    std::optional<x_server> x;

private:
    process daemon;
};

// Polls until a window of that name exists, and returns its id.
std::optional<std::string> wait_for_window(const x_server& x, const std::string& name,
                                           std::chrono::seconds limit = 60s);

}  // namespace e2e
