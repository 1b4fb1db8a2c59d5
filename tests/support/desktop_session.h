#pragma once
// A Wayland desktop that the end-to-end tests run the saver on: one compositor of the test's own,
// headless, started and stopped by the test by its pid, with outputs of the sizes the test chose.
// Each world (weston, KWin, mutter, GNOME Shell, ...) implements it, so that one table of cases
// runs over them all.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "support/picture.h"
#include "support/processes.h"

namespace e2e {

using support::picture;

// An output as the compositor's command line made it: its name, its size in pixels and its
// scale (1.5 for a fractional one).
struct desktop_output {
    std::string name;
    int width = 0;
    int height = 0;
    double scale = 1;
};

class desktop_session {
public:
    desktop_session() = default;
    virtual ~desktop_session() = default;
    desktop_session(const desktop_session&) = delete;
    desktop_session& operator=(const desktop_session&) = delete;

    // Why the world cannot run here, or nothing when it runs.
    virtual const std::optional<std::string>& unavailable() const = 0;
    // Runs argv as a client of the compositor, with its stdout and stderr in the log of that name.
    virtual process start(const std::vector<std::string>& argv, const std::string& log,
                          std::chrono::seconds limit = std::chrono::seconds(180)) const = 0;
    // Sends a signal to the program that start() ran with that log.
    virtual void signal(const std::string& log, int number) const = 0;
    virtual std::string log_text(const std::string& log) const = 0;
    // The outputs, in the order the compositor made them.
    virtual std::vector<desktop_output> outputs() const = 0;
    // The output's contents in its pixels; nothing where the world gives no screenshots.
    virtual std::optional<picture> shot(const std::string& output) const = 0;
    // Whether the compositor offers the layer shell, which --background needs.
    virtual bool offers_layer_shell() const = 0;
    // Kills the compositor at once (SIGKILL).
    virtual void kill_compositor() = 0;
    // The compositor's own output, for the message of a failed check.
    virtual std::string compositor_log() const = 0;
};

}  // namespace e2e
