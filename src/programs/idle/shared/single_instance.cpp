#include "programs/idle/shared/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>

namespace idle {

std::string session_display() {
    for (const char* name : {"WAYLAND_DISPLAY", "DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return value;
    }
    return {};
}

std::string session_file(const std::string& display, const std::string& extension) {
    std::string name = display;
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // /tmp, where there is no runtime folder, is every user's, so the name there carries the user.
    return runtime != nullptr && *runtime != '\0'
               ? std::string(runtime) + "/vellomar-idle-" + name + extension
               : "/tmp/vellomar-idle-" + std::to_string(getuid()) + "-" + name + extension;
}

bool only_watcher(const std::string& display) {
    const int lock = open(session_file(display, ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // A lock that cannot be made must not keep the saver away.
    if (lock < 0) return true;
    return flock(lock, LOCK_EX | LOCK_NB) == 0;
}

}  // namespace idle
