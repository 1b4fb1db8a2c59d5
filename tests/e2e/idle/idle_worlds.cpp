// The Wayland worlds of the idle watch's cases (idle_worlds.h): a headless sway 1.7
// (org_kde_kwin_idle; keys by wtype; sway's own inhibit_idle on a window of a real client) and
// KWin 5.27 (ext_idle_notifier_v1; no virtual input and no screenshots, so there the saver is read
// from its protocol log).
#include "idle_worlds.h"

#include <signal.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "support/kwin_session.h"
#include "support/sway_session.h"
#include "support/wayland_log.h"

namespace e2e {
namespace {

using support::buffer_size;
using support::wait_until;

class sway_world final : public world {
public:
    sway_world() : sway("vellomar-idle-e2e") {
        // A second output of another size, so the saver is checked at two sizes; when sway is
        // unavailable it stays empty and the test skips before it is used.
        if (!sway.unavailable()) second_output = sway.add_output(800, 0, 640, 480, 1);
    }
    sway_world(const sway_world&) = delete;
    sway_world& operator=(const sway_world&) = delete;
    ~sway_world() override {
        // Each watch the world started is stopped, then the inhibitor's window, so no client
        // outlives the compositor's session.
        for (auto& [log, p] : watches) stop(p);
        stop(holder);
    }
    std::optional<std::string> unavailable() const override { return sway.unavailable(); }

    void start_watch(const std::string& log) override {
        // The watch gets a system bus that does not exist, so it never reaches the machine's
        // logind and prints the no-logind line that source_line() expects.
        watches[log] = sway.start({"env", no_system_bus, VELLOMAR, "--idle", idle_seconds}, log);
    }
    pid_t watch_pid(const std::string& log) override {
        pid_t pid = -1;
        // The session writes the started program's pid beside its log; this polls that file and
        // returns -1 if it never holds a positive pid.
        wait_until([&] {
            const std::string text = file_bytes(sway.log_path(log) + ".pid");
            if (!text.empty()) pid = std::stoi(text);
            return pid > 0;
        });
        return pid;
    }
    std::optional<int> watch_status(const std::string& log, std::chrono::seconds limit) override {
        return wait_for_exit(watches[log], limit);
    }
    std::string watch_log(const std::string& log) override { return sway.log_text(log); }

    void expect_saver_everywhere() override {
        const struct {
            std::string name;
            int width;
            int height;
        } outputs[] = {{"HEADLESS-1", 800, 600}, {second_output, 640, 480}};
        for (const auto& o : outputs) {
            const auto shown = sway.wait_for_figure(o.name);
            ASSERT_TRUE(shown) << o.name;
            EXPECT_EQ(shown->width, o.width) << o.name;
            EXPECT_EQ(shown->height, o.height) << o.name;
            const figure f = measure_figure(*shown);
            // The figure must sit within 6 pixels of the output's middle, e.g. (320, 240) on the
            // 640 by 480 output.
            EXPECT_NEAR(f.centre_x, o.width / 2.0, 6) << o.name;
            EXPECT_NEAR(f.centre_y, o.height / 2.0, 6) << o.name;
        }
    }
    // wtype's keyboard is a new device each run, and its first key may be down before the saver's
    // surface has the keyboard: a later run waits a little longer before its key.
    void press_key() override {
        const command_result typed = run(sway.as_user({"wtype", "-s", std::to_string(wait_ms), "a"}));
        ASSERT_EQ(typed.status, 0) << typed.err;
        // The delay doubles with each press, 100, 200, 400 … up to 3200 ms, and then stays there.
        wait_ms = std::min(wait_ms * 2, 3200);
    }
    // A real client's window, which sway's inhibit_idle holds the seat awake for while it is open.
    void hold() override {
        holder = sway.start({VELLOMAR, "-window", "-geometry", "320x240"}, "holder.log");
        // The criteria below match nothing until the window has mapped, so this waits for its
        // app_id in sway's tree first.
        ASSERT_TRUE(wait_until([&] { return sway.tree().find("\"app_id\": \"vellomar\"") != std::string::npos; }));
        const command_result held = sway.swaymsg({"[app_id=vellomar]", "inhibit_idle", "open"});
        ASSERT_EQ(held.status, 0) << held.out << held.err;
    }
    void release() override {
        // The holder is reached by the name of its log; waiting for its exit makes sure the window
        // is closed, so the inhibit is gone before the test looks.
        sway.signal("holder.log", SIGTERM);
        ASSERT_TRUE(wait_for_exit(holder, 30s));
    }
    void kill_server() override { sway.kill_compositor(); }
    void pause_server() override { sway.pause_compositor(); }
    std::string lost_line() const override { return "vellomar: the Wayland compositor is gone\n"; }
    std::string source_name() const override { return "org_kde_kwin_idle"; }
    command_result idle_status() override { return run(sway.as_user({VELLOMAR, "--idle-status"})); }

private:
    int wait_ms = 100;
    sway_session sway;
    std::string second_output;
    std::map<std::string, process> watches;
    process holder;
};

class kwin_world final : public world {
public:
    kwin_world() : kwin("vellomar-idle-e2e", 2, 640, 480, 1) {}
    kwin_world(const kwin_world&) = delete;
    kwin_world& operator=(const kwin_world&) = delete;
    ~kwin_world() override {
        for (auto& [log, p] : watches) stop(p);
    }
    std::optional<std::string> unavailable() const override { return kwin.unavailable(); }
    // No virtual input here, so the shared cases skip their key and inhibitor steps in this world.
    bool has_input() const override { return false; }

    void start_watch(const std::string& log) override {
        // WAYLAND_DEBUG=1 makes the watch log its protocol traffic, which expect_saver_everywhere
        // reads in place of screenshots; watch_log filters it back out.
        watches[log] = kwin.start({"env", "WAYLAND_DEBUG=1", no_system_bus, VELLOMAR, "--idle", idle_seconds}, log);
    }
    pid_t watch_pid(const std::string& log) override {
        pid_t pid = -1;
        wait_until([&] {
            const std::string text = file_bytes(kwin.log_path(log) + ".pid");
            if (!text.empty()) pid = std::stoi(text);
            return pid > 0;
        });
        return pid;
    }
    std::optional<int> watch_status(const std::string& log, std::chrono::seconds limit) override {
        return wait_for_exit(watches[log], limit);
    }
    // The watch's own lines, without the protocol's.
    std::string watch_log(const std::string& log) override {
        std::istringstream lines(kwin.log_text(log));
        std::string own;
        for (std::string line; std::getline(lines, line);) {
            // rfind at position 0 is a prefix test: only lines that begin with "vellomar" are
            // kept.
            if (line.rfind("vellomar", 0) == 0) own += line + "\n";
        }
        return own;
    }

    // The idle notification the watch asked for, and a buffer of each output's size made since
    // the last look, with more frames than the first.
    void expect_saver_everywhere() override {
        // The whole log is searched here, so once the idle event has been logged, later calls pass
        // this step at once.
        ASSERT_TRUE(wait_until([&] {
            const std::string log = kwin.log_text("watch.log");
            return log.find("ext_idle_notification_v1@") != std::string::npos &&
                   log.find(".idled()") != std::string::npos;
        })) << "the watch did not hear ext_idle_notifier_v1 say idle";
        // A set of sizes: outputs of the same size count as one wanted size.
        std::set<std::pair<int, int>> wanted;
        for (const desktop_output& o : kwin.outputs()) wanted.insert({o.width, o.height});
        std::size_t buffers = 0;
        const bool drawn = wait_until([&] {
            // Only text logged after the previous call counts, so a second showing of the saver
            // must draw new buffers.
            const std::string log = kwin.log_text("watch.log").substr(looked);
            std::istringstream lines(log);
            buffers = 0;
            for (std::string line; std::getline(lines, line);) {
                if (const auto size = buffer_size(line); size && wanted.contains(*size)) ++buffers;
            }
            // At least two buffers per output, e.g. 4 for 2 outputs, so more than the first frame
            // was drawn.
            return buffers >= 2 * kwin.outputs().size();
        });
        EXPECT_TRUE(drawn) << buffers << " buffers of the outputs' sizes";
        // The mark moves to the end of the log even when the wait failed, so the next call starts
        // afresh.
        looked = kwin.log_text("watch.log").size();
    }
    // With has_input() false, the shared cases never call these three.
    void press_key() override {}
    void hold() override {}
    void release() override {}
    void kill_server() override { kwin.kill_compositor(); }
    void pause_server() override { kwin.pause_compositor(); }
    std::string lost_line() const override { return "vellomar: the Wayland compositor is gone\n"; }
    std::string source_name() const override { return "ext_idle_notifier_v1"; }
    command_result idle_status() override { return run(kwin.as_user({VELLOMAR, "--idle-status"})); }

private:
    kwin_session kwin;
    std::map<std::string, process> watches;
    std::size_t looked = 0;
};

}  // namespace

std::unique_ptr<world> make_world(const std::string& name) {
    // Only "xvfb" and "kwin" are matched; any other name, "sway" included, gives the sway world.
    if (name == "xvfb") return std::make_unique<xvfb_world>();
    if (name == "kwin") return std::make_unique<kwin_world>();
    return std::make_unique<sway_world>();
}

}  // namespace e2e
