#include "programs/idle/services/status_socket.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace idle {

namespace {

// False when the path does not fit a socket's address.
bool address_of(const std::string& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path)) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

}  // namespace

std::unique_ptr<status_socket> status_socket::serve(const std::string& path, std::function<std::string()> status) {
    sockaddr_un address{};
    if (!address_of(path, address)) return nullptr;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    unlink(path.c_str());
    // The user's alone, also where it lies in /tmp for want of a runtime folder: connecting needs
    // the right to write to it.
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 || chmod(path.c_str(), 0600) != 0 ||
        listen(fd, SOMAXCONN) != 0) {
        close(fd);
        return nullptr;
    }
    return std::unique_ptr<status_socket>(new status_socket(path, fd, std::move(status)));
}

status_socket::~status_socket() {
    close(listening);
    unlink(path.c_str());
}

// The status fits the socket's buffer whole, so the write never waits for a slow client.
void status_socket::read() {
    for (;;) {
        const int client = accept4(listening, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (client < 0) return;
        const std::string text = status();
        [[maybe_unused]] const ssize_t written = send(client, text.data(), text.size(), MSG_NOSIGNAL);
        close(client);
    }
}

int print_status(const std::string& path, const std::string& display) {
    sockaddr_un address{};
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || !address_of(path, address) ||
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        std::printf("vellomar: no idle watch runs on display %s\n",
                    display.empty() ? "(none: neither WAYLAND_DISPLAY nor DISPLAY is set)" : display.c_str());
        if (fd >= 0) close(fd);
        return 1;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        std::fwrite(buffer, 1, static_cast<std::size_t>(got), stdout);
    }
    close(fd);
    return 0;
}

}  // namespace idle
