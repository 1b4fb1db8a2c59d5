#pragma once
// A headless compositor of the test's own, started by a script as a user of its own (compositors
// refuse root, or want a user's runtime folder), with the clients the test runs in its session:
// what sway, cage, weston and KWin share. The script, SCRIPT USER FOLDER ARGUMENT..., makes
// FOLDER/runtime the user's (mode 700), writes the compositor's pid to FOLDER/NAME.pid, logs to
// FOLDER/NAME.log and becomes the compositor; it is ready once FOLDER/runtime holds its socket.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "support/desktop_session.h"
#include "support/processes.h"

namespace e2e {

class compositor_session : public desktop_session {
public:
    ~compositor_session() override;
    compositor_session(const compositor_session&) = delete;
    compositor_session& operator=(const compositor_session&) = delete;

    const std::optional<std::string>& unavailable() const override { return why_not; }
    // Runs argv as the user, in the session, with stdout and stderr in the log of that name.
    process start(const std::vector<std::string>& argv, const std::string& log,
                  std::chrono::seconds limit = std::chrono::seconds(180)) const override;
    void signal(const std::string& log, int number) const override;
    std::string log_text(const std::string& log) const override;
    void kill_compositor() override;
    // Stops the compositor (SIGSTOP) and waits until it has stopped: its clients' round trips wait
    // until it is killed.
    void pause_compositor() const;
    std::string compositor_log() const override;

    // The command line that runs argv as the user, in the session.
    std::vector<std::string> as_user(const std::vector<std::string>& argv) const;
    std::string log_path(const std::string& file) const { return folder + "/" + file; }
    // The compositor's runtime folder and the name of its socket in it.
    const std::string& runtime_folder() const { return runtime; }
    const std::string& display() const { return socket; }

    const std::string user;

protected:
    // Starts the compositor and waits for its socket; unavailable() says why when it cannot run
    // here, and a compositor that does not start within the limit throws with its log.
    compositor_session(const std::string& user, const std::string& script, const std::vector<std::string>& arguments,
                       const std::string& name);

    std::string folder;
    process compositor;
    int compositor_pid = -1;
    // Entries ("NAME=value") that every client of the session gets besides the runtime folder
    // and the socket.
    std::vector<std::string> client_environment;

private:
    std::string compositor_name;
    std::string runtime;
    std::string socket;
    std::optional<std::string> why_not;
};

}  // namespace e2e
