#pragma once
// What the native saver's end-to-end tests drive on X: a server of their own, the saver, and the
// X command-line tools (xdotool, xwininfo, xmessage, ImageMagick's import), all started as
// processes.h starts programs. No X header is needed here: the tests see the server only as
// those tools and the saver do.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "support/figure.h"
#include "support/picture.h"
#include "support/processes.h"

namespace e2e {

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
    command_result tool(const std::vector<std::string>& argv) const;
    // Kills the server at once (SIGKILL), as a crash of the X server would end it.
    void kill_server();
    // Stops the server (SIGSTOP) and waits until it has stopped: its clients' calls wait until it
    // goes on or is killed.
    void pause_server();

private:
    void start(const std::vector<std::string>& command);
    // The X server's own process, or -1 before it runs.
    pid_t server_pid() const;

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
using support::shape_difference;

// Polls until the picture of the window has changed `count` times since the call: evidence that
// the saver drew that many more frames, and so handled what reached it before them.
bool wait_for_frames(const x_server& x, const std::string& window, int count, std::chrono::seconds limit = 60s);

// Polls until the window shows something other than black.
std::optional<picture> wait_for_drawing(const x_server& x, const std::string& window, std::chrono::seconds limit = 60s);

// Polls until a window of that name exists, and returns its id.
std::optional<std::string> wait_for_window(const x_server& x, const std::string& name,
                                           std::chrono::seconds limit = 60s);

}  // namespace e2e
