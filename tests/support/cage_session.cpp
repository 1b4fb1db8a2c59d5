/*
 * Runs one program under cage. The session's script leaves the program's pid and exit status in
 * files of the session folder. signal_program reads the pid to signal the program, and
 * program_status waits for cage to end before it reads the status.
 */
#include "support/cage_session.h"

#include <signal.h>

#include <stdexcept>
#include <string>

namespace e2e {

cage_session::cage_session(const std::string& user_name, const std::vector<std::string>& program)
    : sway_session(user_name, CAGE, program, "cage", {{"HEADLESS-1", 1280, 720, 1}}) {}

void cage_session::signal_program(int number) const {
    const std::string pid = file_bytes(folder + "/program.pid");
    if (pid.empty() || ::kill(std::stoi(pid), number) != 0) throw std::runtime_error("no program under cage");
}

std::optional<int> cage_session::program_status(std::chrono::seconds limit) {
    // Only waits while cage is still a running child; if cage outlives the limit, the result is
    // nothing.
    if (compositor.pid > 0 && !wait_for_exit(compositor, limit)) return std::nullopt;
    // Gone: its pid may be another process's by now.
    compositor_pid = -1;
    const std::string status = file_bytes(folder + "/program.status");
    // An empty status file also gives nothing.
    if (status.empty()) return std::nullopt;
    return std::stoi(status);
}

}  // namespace e2e
