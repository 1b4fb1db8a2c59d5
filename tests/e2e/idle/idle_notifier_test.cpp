// The idle watch on ext_idle_notifier_v1 (KWin, sway 1.8 and later, Hyprland), against a
// compositor of the test's own (tests/support/idle_compositor.cpp) that says idle and active when
// the test says: no compositor here can be given input while it offers the protocol. The saver is
// a stand-in beside a copy of vellomar-idle, where the watch looks for `vellomar`: it notes each
// start and runs until SIGTERM, which ends it with 0 as input ends the saver.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/processes.h"
#include "support/wait_until.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using support::wait_until;

constexpr const char* stand_in = R"(#!/bin/sh
echo "$$" >>"$(dirname "$0")/starts"
trap 'kill "$sleeper"; exit 0' TERM
sleep 600 &
sleeper=$!
wait "$sleeper"
)";

std::vector<std::string> lines_of(const std::string& path) {
    std::istringstream text(file_bytes(path));
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
}

bool has_line(const std::string& path, const std::string& wanted) {
    for (const std::string& line : lines_of(path)) {
        if (line == wanted) return true;
    }
    return false;
}

// Whether the process waits in its event loop's poll (or ppoll), as /proc shows its system call.
bool waits_in_poll(pid_t pid) {
    const std::string call = file_bytes("/proc/" + std::to_string(pid) + "/syscall");
    return call.rfind("7 ", 0) == 0 || call.rfind("271 ", 0) == 0;
}

class idle_notifier : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vellomar-idle-notifier-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        fs::create_directory(folder + "/runtime");
        fs::permissions(folder + "/runtime", fs::perms::owner_all);
        fs::create_directory(folder + "/bin");
        fs::copy_file(VELLOMAR_IDLE, folder + "/bin/vellomar-idle");
        std::ofstream(folder + "/bin/vellomar") << stand_in;
        fs::permissions(folder + "/bin/vellomar", fs::perms::owner_all);
        ASSERT_EQ(::mkfifo((folder + "/commands").c_str(), 0600), 0);

        const std::vector<std::string> session = {"XDG_RUNTIME_DIR=" + folder + "/runtime"};
        compositor = spawn({IDLE_COMPOSITOR, "wayland-idle", folder + "/commands"}, session, 300s,
                           folder + "/compositor.log", folder + "/compositor.err");
        ASSERT_TRUE(wait_until([&] { return has_line(folder + "/compositor.log", "ready"); }))
            << file_bytes(folder + "/compositor.err");
        // No X display, no D-Bus bus and no desktop settings of the machine's: the notifier is its
        // only source.
        watch = spawn({folder + "/bin/vellomar-idle", "1"},
                      {"XDG_RUNTIME_DIR=" + folder + "/runtime", "WAYLAND_DISPLAY=wayland-idle",
                       "DISPLAY=", "HOME=" + folder, "XDG_CONFIG_HOME=" + folder + "/config",
                       "XDG_CURRENT_DESKTOP=", "DBUS_SESSION_BUS_ADDRESS=unix:path=" + folder + "/no-session-bus",
                       "DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + folder + "/no-system-bus"},
                      300s, folder + "/watch.log", folder + "/watch.log");
    }

    void TearDown() override {
        stop(watch);
        stop(compositor);
        if (!folder.empty()) fs::remove_all(folder);
    }

    // The watch's own process, under `timeout`.
    pid_t watch_pid() const { return program_pid(watch); }

    // Sends the command and waits until the compositor has sent it to the watch's notification.
    void send(const std::string& command) {
        const std::size_t before = lines_of(folder + "/compositor.log").size();
        std::ofstream(folder + "/commands") << command << "\n";
        ASSERT_TRUE(wait_until([&] {
            const std::vector<std::string> lines = lines_of(folder + "/compositor.log");
            return lines.size() > before && lines.back() == command + " 1";
        })) << command
            << " reached no notification\n"
            << file_bytes(folder + "/compositor.log");
    }

    std::string folder;
    process compositor;
    process watch;
};

TEST_F(idle_notifier, the_saver_shows_once_each_time_the_user_is_idle_again_after_being_active) {
    // The watch asks to hear of a second without input: its idle time.
    ASSERT_TRUE(wait_until([&] { return has_line(folder + "/compositor.log", "notification 1000"); }))
        << file_bytes(folder + "/watch.log");

    // "end": the saver ends on input, as the stand-in ends with 0 on SIGTERM.
    const struct {
        const char* step;
        std::size_t starts;  // the saver's starts so far, after the step
    } steps[] = {
        {"idled", 1},
        {"resumed", 1},
        {"end", 1},
        {"idled", 2},
        // Ended while the user stays idle: it does not come back before the user was active.
        {"end", 2},
        {"resumed", 2},
        {"idled", 3},
    };
    const std::string starts = folder + "/bin/starts";
    for (const auto& s : steps) {
        const std::string step = s.step;
        if (step == "end") {
            const std::vector<std::string> started = lines_of(starts);
            ASSERT_FALSE(started.empty());
            const pid_t saver = std::stoi(started.back());
            ASSERT_EQ(::kill(saver, SIGTERM), 0) << "the saver " << saver << " runs no more";
            // Reaped by the watch, which has then started any saver it meant to, and waits again.
            ASSERT_TRUE(wait_until([&] {
                return file_bytes("/proc/" + std::to_string(saver) + "/stat").empty() && waits_in_poll(watch_pid());
            })) << file_bytes(folder + "/watch.log");
            EXPECT_TRUE(children_of(watch_pid()).empty()) << "a saver started after the end, the user still idle";
        } else {
            send(step);
        }
        if (step == "idled") {
            EXPECT_TRUE(wait_until([&] { return lines_of(starts).size() >= s.starts; }))
                << "no saver after " << step << "\n"
                << file_bytes(folder + "/watch.log");
        }
        EXPECT_EQ(lines_of(starts).size(), s.starts) << "after " << step;
    }
    EXPECT_FALSE(wait_for_exit(watch, 0ms)) << file_bytes(folder + "/watch.log");
}

}  // namespace
}  // namespace e2e
