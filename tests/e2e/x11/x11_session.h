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

struct command_result {
    int status;
    std::string out;
    std::string err;
};

// Runs a command to its end, under `timeout`.
command_result run(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {},
                   std::chrono::seconds limit = 30s);

// An Xvfb on the first free display from :71 to :79, ended with the object; run as the given
// user when there is one.
class x_server {
public:
    x_server(int width, int height, const std::string& user = {});
    ~x_server();
    x_server(const x_server&) = delete;
    x_server& operator=(const x_server&) = delete;

    const std::string& display() const { return name; }
    std::string environment() const { return "DISPLAY=" + name; }
    // Runs a tool on this display.
    command_result tool(std::vector<std::string> argv) const;

private:
    std::string name;
    process server;
};

struct picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // rows top first

    const std::uint8_t* at(int x, int y) const { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
};

// The window's contents as the server shows them ("root" for the whole screen).
std::optional<picture> screenshot(const x_server& x, const std::string& window);

// Top-level and other windows whose name is exactly `name`, in decimal.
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
struct figure {
    int brightest = 0;         // the largest r + g + b
    double centre_x = 0;       // where the brightest pixels (the most covered texels) lie
    double centre_y = 0;
    double colour[3] = {};     // their mean colour, 0 to 255
};
figure measure_figure(const picture& p);

// Polls until the window shows something other than black.
std::optional<picture> wait_for_drawing(const x_server& x, const std::string& window,
                                        std::chrono::seconds limit = 60s);

// Polls until a window of that name exists, and returns its id.
std::optional<std::string> wait_for_window(const x_server& x, const std::string& name,
                                           std::chrono::seconds limit = 60s);

}  // namespace e2e
