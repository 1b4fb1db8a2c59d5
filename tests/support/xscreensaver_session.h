#pragma once
// XScreenSaver's daemon in a session of its own: it will not run hacks as root, so the tests run
// it as a system user of theirs (make_saver_user), with a home and an X server of that user.
#include <optional>
#include <string>
#include <vector>

#include "support/x11_session.h"

namespace e2e {

// The user's home in a new folder that every user may enter, the user's X server of 800x600,
// and the daemon, all ended with the object.
class daemon_session {
public:
    daemon_session(std::string user, const std::string& folder_prefix);
    ~daemon_session();
    daemon_session(const daemon_session&) = delete;
    daemon_session& operator=(const daemon_session&) = delete;

    // A ~/.xscreensaver whose one hack is the program given, on the daemon's window (--root),
    // chosen at once, without a lock, a splash or fades.
    void select_only(const std::string& hack) const;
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

}  // namespace e2e
