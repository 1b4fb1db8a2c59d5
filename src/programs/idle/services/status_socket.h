#pragma once
// The watch's status for `vellomar --idle-status`: a Unix socket beside the watch's lock, in
// XDG_RUNTIME_DIR (no session bus needed), served on the watcher's loop. A client connects; the
// watch writes the status, a few short lines, and closes.
#include <functional>
#include <memory>
#include <string>

#include "platform/posix/event_loop.h"

namespace idle {

class status_socket final : public posix_host::event_source {
public:
    // Listens at path, where a socket left by a watch that ended without its cleanup is replaced:
    // only the watch that holds the lock gets here. Null when the socket cannot be made, which
    // costs the status and nothing else.
    static std::unique_ptr<status_socket> serve(const std::string& path, std::function<std::string()> status);
    ~status_socket() override;
    status_socket(const status_socket&) = delete;
    status_socket& operator=(const status_socket&) = delete;

    int descriptor() override { return listening; }
    void read() override;

private:
    status_socket(std::string at, int fd, std::function<std::string()> text)
        : path(std::move(at)), listening(fd), status(std::move(text)) {}

    std::string path;
    int listening;
    std::function<std::string()> status;
};

// The client's side: prints the status of the watch at path to standard output and returns 0, or
// says that no watch runs there and returns 1.
int print_status(const std::string& path, const std::string& display);

}  // namespace idle
