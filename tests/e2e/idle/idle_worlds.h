#pragma once
// The worlds that vellomar --idle is tested in: an Xvfb here (IDLETIME; keys by xdotool; a client
// that calls XScreenSaverSuspend), a headless sway 1.7 and KWin 5.27 in idle_worlds.cpp, each
// behind one interface, so that one table of cases runs over them; the X11-only cases use the
// Xvfb world itself.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/wait_until.h"
#include "support/x11_session.h"

namespace e2e {

// The idle time of the tests, in seconds: short, as a test's whole run is.
inline constexpr const char* idle_seconds = "1";

// The watch's system bus where a test gives it none of its own: never the machine's. Its logind
// sources say so in the line after the source's.
inline const std::string no_system_bus = "DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/vellomar-test-system-bus";
inline const std::string no_logind_line =
    "vellomar: no logind on the system bus: sleep, the session's turn and logind's idle inhibits are not followed\n";

// A world the watch runs in: its server, its input, its inhibitor and what the saver looks like.
class world {
public:
    virtual ~world() = default;
    virtual std::optional<std::string> unavailable() const { return std::nullopt; }
    // Whether the test can type keys and hold an inhibitor here.
    virtual bool has_input() const { return true; }
    // Starts `vellomar --idle 1` (a second one with another log).
    virtual void start_watch(const std::string& log) = 0;
    // The pid of the watch of that log, once known; only for one that runs on.
    virtual pid_t watch_pid(const std::string& log) = 0;
    virtual std::optional<int> watch_status(const std::string& log, std::chrono::seconds limit) = 0;
    virtual std::string watch_log(const std::string& log) = 0;
    // Waits for the saver on every output, each at its size with the figure in its middle.
    virtual void expect_saver_everywhere() = 0;
    virtual void press_key() = 0;
    virtual void hold() = 0;
    virtual void release() = 0;
    virtual void kill_server() = 0;
    // The server stops answering, until it is killed.
    virtual void pause_server() = 0;
    virtual std::string lost_line() const = 0;
    // The idle source the watch uses here, as it names it.
    virtual std::string source_name() const = 0;
    // The inhibit that hold() makes, as the watch names it; empty where the compositor holds the
    // idle notification back instead, so that the watch never hears of it.
    virtual std::string held_inhibit() const { return {}; }
    // `vellomar --idle-status` in the session.
    virtual command_result idle_status() = 0;
};

class xvfb_world final : public world {
public:
    xvfb_world() : x(800, 600), runtime(temporary_file("idle-runtime")) {
        std::filesystem::remove(runtime);
        std::filesystem::create_directory(runtime);
        chmod(runtime.c_str(), 0700);
    }
    xvfb_world(const xvfb_world&) = delete;
    xvfb_world& operator=(const xvfb_world&) = delete;
    ~xvfb_world() override {
        for (auto& [log, p] : watches) stop(p);
        stop(holder);
        std::filesystem::remove_all(runtime);
    }

    void start_watch(const std::string& log) override { start_watch(log, idle_seconds, {}); }
    // With another idle time, and more entries in the environment (a system bus of the test's own).
    void start_watch(const std::string& log, const std::string& seconds, const std::vector<std::string>& more) {
        const std::string file = runtime + "/" + log;
        std::vector<std::string> environment = {x.environment(), "WAYLAND_DISPLAY=", "XDG_RUNTIME_DIR=" + runtime};
        const auto system_bus = [](const std::string& entry) { return entry.starts_with("DBUS_SYSTEM_BUS_ADDRESS="); };
        if (std::none_of(more.begin(), more.end(), system_bus)) environment.push_back(no_system_bus);
        environment.insert(environment.end(), more.begin(), more.end());
        watches[log] = spawn({VELLOMAR, "--idle", seconds}, environment, 180s, file, file);
    }
    pid_t watch_pid(const std::string& log) override {
        pid_t pid = -1;
        support::wait_until([&] { return (pid = program_pid(watches[log])) > 0; });
        return pid;
    }
    std::optional<int> watch_status(const std::string& log, std::chrono::seconds limit) override {
        return wait_for_exit(watches[log], limit);
    }
    std::string watch_log(const std::string& log) override { return file_bytes(runtime + "/" + log); }

    // By the screen alone: while the server's own saver is on (the watch is its external saver),
    // xdotool and xwininfo list no window but that of the server's saver.
    void expect_saver_everywhere() override {
        const auto shown = wait_for_drawing(x, "root");
        ASSERT_TRUE(shown) << watch_log("watch.log");
        EXPECT_EQ(shown->width, 800);
        EXPECT_EQ(shown->height, 600);
        const figure f = measure_figure(*shown);
        EXPECT_NEAR(f.centre_x, 400, 6);
        EXPECT_NEAR(f.centre_y, 300, 6);
    }
    void press_key() override { ASSERT_EQ(x.tool({"xdotool", "key", "a"}).status, 0); }
    void hold() override {
        const std::string file = runtime + "/holder.log";
        holder = spawn({SUSPEND_SCREEN_SAVER}, {x.environment()}, 180s, file, file);
        ASSERT_TRUE(support::wait_until([&] { return file_bytes(file) == "held\n"; }));
    }
    void release() override { stop(holder); }
    void kill_server() override { x.kill_server(); }
    void pause_server() override { x.pause_server(); }
    std::string lost_line() const override { return "vellomar: the X server is gone\n"; }
    // A `vellomar /s` of its own, as a user or another daemon starts one.
    process start_saver_by_hand() {
        const std::string file = runtime + "/by-hand.log";
        return spawn({VELLOMAR, "/s"}, {x.environment(), "WAYLAND_DISPLAY="}, 180s, file, file);
    }
    const std::string& runtime_folder() const { return runtime; }
    std::string source_name() const override { return "X11 IDLETIME"; }
    std::string held_inhibit() const override { return "XScreenSaverSuspend"; }
    command_result idle_status() override {
        return run({VELLOMAR, "--idle-status"}, {x.environment(), "WAYLAND_DISPLAY=", "XDG_RUNTIME_DIR=" + runtime});
    }

private:
    x_server x;
    std::string runtime;
    std::map<std::string, process> watches;
    process holder;
};

// "xvfb", "sway" or "kwin".
std::unique_ptr<world> make_world(const std::string& name);

}  // namespace e2e
