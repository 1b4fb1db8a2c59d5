// The test's hands on the session bus of a mutter or GNOME Shell: `mutter_bus COMMANDS DONE`, run
// as the compositor's user (the bus lets no other user in), opens a RemoteDesktop session, owns
// org.gnome.Screenshot (the name GNOME Shell's screenshot service accepts callers by), writes
// "ready" to the file DONE, then reads commands from the pipe COMMANDS: "key CODE" presses and
// releases the evdev key CODE, "motion DX DY" moves the pointer by DX, DY, "shot PATH" has GNOME
// Shell write a PNG of the screen to PATH. Each adds a line to DONE once the compositor has
// answered: "done", or "failed" and why. mutter ends a remote session when its caller leaves the
// bus, so one program holds it for the whole test.
#include <systemd/sd-bus.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

constexpr const char* remote_desktop = "org.gnome.Mutter.RemoteDesktop";

sd_bus* bus = nullptr;
std::string session_path;

// The error's text, or nothing when the call succeeded.
std::string outcome(int status, const sd_bus_error& error) {
    if (status >= 0) return {};
    if (error.message != nullptr) return error.message;
    return std::strerror(-status);
}

std::string session_call(const char* method, const char* types, auto... values) {
    sd_bus_error error{};
    const int status = sd_bus_call_method(bus, remote_desktop, session_path.c_str(),
                                          "org.gnome.Mutter.RemoteDesktop.Session", method, &error, nullptr, types,
                                          values...);
    std::string why = outcome(status, error);
    sd_bus_error_free(&error);
    return why;
}

std::string open_session() {
    sd_bus_error error{};
    sd_bus_message* reply = nullptr;
    int status = sd_bus_call_method(bus, remote_desktop, "/org/gnome/Mutter/RemoteDesktop", remote_desktop,
                                    "CreateSession", &error, &reply, "");
    std::string why = outcome(status, error);
    sd_bus_error_free(&error);
    if (!why.empty()) return "CreateSession: " + why;
    const char* path = nullptr;
    status = sd_bus_message_read(reply, "o", &path);
    if (status >= 0) session_path = path;
    sd_bus_message_unref(reply);
    if (status < 0) return "CreateSession's reply: " + std::string(std::strerror(-status));
    why = session_call("Start", "");
    return why.empty() ? why : "Start: " + why;
}

std::string key(unsigned code) {
    std::string why = session_call("NotifyKeyboardKeycode", "ub", code, 1);
    if (why.empty()) why = session_call("NotifyKeyboardKeycode", "ub", code, 0);
    return why;
}

std::string shot(const std::string& path) {
    sd_bus_error error{};
    sd_bus_message* reply = nullptr;
    const int status = sd_bus_call_method(bus, "org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot",
                                          "org.gnome.Shell.Screenshot", "Screenshot", &error, &reply, "bbs", 0, 0,
                                          path.c_str());
    std::string why = outcome(status, error);
    sd_bus_error_free(&error);
    if (!why.empty()) return why;
    int success = 0;
    const char* written = nullptr;
    if (sd_bus_message_read(reply, "bs", &success, &written) < 0 || !success) why = "the shell took no screenshot";
    sd_bus_message_unref(reply);
    return why;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mutter_bus COMMANDS DONE\n");
        return 2;
    }
    if (const int status = sd_bus_open_user(&bus); status < 0) {
        std::fprintf(stderr, "mutter_bus: no session bus: %s\n", std::strerror(-status));
        return 1;
    }
    if (const int status = sd_bus_request_name(bus, "org.gnome.Screenshot", 0); status < 0) {
        std::fprintf(stderr, "mutter_bus: cannot own org.gnome.Screenshot: %s\n", std::strerror(-status));
        return 1;
    }
    if (const std::string why = open_session(); !why.empty()) {
        std::fprintf(stderr, "mutter_bus: no remote desktop session: %s\n", why.c_str());
        return 1;
    }
    std::ofstream(argv[2]) << "ready\n";
    // Read and written, so that the pipe never reads as ended while no test writes to it.
    std::fstream commands(argv[1], std::ios::in | std::ios::out);
    for (std::string what; commands >> what;) {
        std::string why;
        if (what == "key") {
            unsigned code = 0;
            commands >> code;
            why = key(code);
        } else if (what == "motion") {
            double dx = 0, dy = 0;
            commands >> dx >> dy;
            why = session_call("NotifyPointerMotionRelative", "dd", dx, dy);
        } else if (what == "shot") {
            std::string path;
            commands >> path;
            why = shot(path);
        } else {
            return 2;
        }
        std::ofstream(argv[2], std::ios::app) << (why.empty() ? "done" : "failed " + why) << "\n";
    }
    return 0;
}
