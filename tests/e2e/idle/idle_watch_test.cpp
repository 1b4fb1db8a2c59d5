// vellomar --idle in the worlds it watches, one table over them: Xvfb (IDLETIME; keys by xdotool;
// a client that calls XScreenSaverSuspend), a headless sway 1.7 (org_kde_kwin_idle; keys by
// wtype; sway's own inhibit_idle on a window of a real client) and KWin 5.27
// (ext_idle_notifier_v1; no virtual input and no screenshots, so there the saver is read from its
// protocol log, and the cases that need a key or an inhibitor stop before them). In each, after the idle time the
// saver covers every output at its size; a key ends it and it comes back after the next idle
// time; a saver that crashes gives one line and comes back after the next idle time; a second
// watch is refused; SIGTERM ends the watch and its saver with 0; with an inhibitor
// held nothing shows, and its release shows the saver; the server killed ends the watch with 255.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#include "support/kwin_session.h"
#include "support/sway_session.h"
#include "support/wait_until.h"
#include "support/wayland_log.h"
#include "support/x11_session.h"

namespace e2e {
namespace {

using support::buffer_size;
using support::wait_until;

// The idle time of the tests, in seconds: short, as a test's whole run is.
constexpr const char* idle_seconds = "1";
// How long the user stays idle with an inhibitor held before the test looks: several idle times.
constexpr auto held_long = 4s;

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
    ~xvfb_world() override {
        for (auto& [log, p] : watches) stop(p);
        stop(holder);
        std::filesystem::remove_all(runtime);
    }

    void start_watch(const std::string& log) override { start_watch(log, idle_seconds, {}); }
    // With another idle time, and more entries in the environment.
    void start_watch(const std::string& log, const std::string& seconds, const std::vector<std::string>& more) {
        const std::string file = runtime + "/" + log;
        std::vector<std::string> environment = {x.environment(), "WAYLAND_DISPLAY=", "XDG_RUNTIME_DIR=" + runtime};
        environment.insert(environment.end(), more.begin(), more.end());
        watches[log] = spawn({VELLOMAR, "--idle", seconds}, environment, 180s, file, file);
    }
    pid_t watch_pid(const std::string& log) override {
        pid_t pid = -1;
        wait_until([&] { return (pid = program_pid(watches[log])) > 0; });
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
        ASSERT_TRUE(wait_until([&] { return file_bytes(file) == "held\n"; }));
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

class sway_world final : public world {
public:
    sway_world() : sway("vellomar-idle-e2e") {
        if (!sway.unavailable()) second_output = sway.add_output(800, 0, 640, 480, 1);
    }
    ~sway_world() override {
        for (auto& [log, p] : watches) stop(p);
        stop(holder);
    }
    std::optional<std::string> unavailable() const override { return sway.unavailable(); }

    void start_watch(const std::string& log) override { watches[log] = sway.start({VELLOMAR, "--idle", idle_seconds}, log); }
    pid_t watch_pid(const std::string& log) override {
        pid_t pid = -1;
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
            EXPECT_NEAR(f.centre_x, o.width / 2.0, 6) << o.name;
            EXPECT_NEAR(f.centre_y, o.height / 2.0, 6) << o.name;
        }
    }
    // wtype's keyboard is a new device each run, and its first key may be down before the saver's
    // surface has the keyboard: a later run waits a little longer before its key.
    void press_key() override {
        const command_result typed = run(sway.as_user({"wtype", "-s", std::to_string(wait_ms), "a"}));
        ASSERT_EQ(typed.status, 0) << typed.err;
        wait_ms = std::min(wait_ms * 2, 3200);
    }
    // A real client's window, which sway's inhibit_idle holds the seat awake for while it is open.
    void hold() override {
        holder = sway.start({VELLOMAR, "-window", "-geometry", "320x240"}, "holder.log");
        ASSERT_TRUE(wait_until([&] { return sway.tree().find("\"app_id\": \"vellomar\"") != std::string::npos; }));
        const command_result held = sway.swaymsg({"[app_id=vellomar]", "inhibit_idle", "open"});
        ASSERT_EQ(held.status, 0) << held.out << held.err;
    }
    void release() override {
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
    ~kwin_world() override {
        for (auto& [log, p] : watches) stop(p);
    }
    std::optional<std::string> unavailable() const override { return kwin.unavailable(); }
    bool has_input() const override { return false; }

    void start_watch(const std::string& log) override {
        watches[log] = kwin.start({"env", "WAYLAND_DEBUG=1", VELLOMAR, "--idle", idle_seconds}, log);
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
            if (line.rfind("vellomar", 0) == 0) own += line + "\n";
        }
        return own;
    }

    // The idle notification the watch asked for, and a buffer of each output's size made since
    // the last look, with more frames than the first.
    void expect_saver_everywhere() override {
        ASSERT_TRUE(wait_until([&] {
            const std::string log = kwin.log_text("watch.log");
            return log.find("ext_idle_notification_v1@") != std::string::npos && log.find(".idled()") != std::string::npos;
        })) << "the watch did not hear ext_idle_notifier_v1 say idle";
        std::set<std::pair<int, int>> wanted;
        for (const desktop_output& o : kwin.outputs()) wanted.insert({o.width, o.height});
        std::size_t buffers = 0;
        const bool drawn = wait_until([&] {
            const std::string log = kwin.log_text("watch.log").substr(looked);
            std::istringstream lines(log);
            buffers = 0;
            for (std::string line; std::getline(lines, line);) {
                if (const auto size = buffer_size(line); size && wanted.contains(*size)) ++buffers;
            }
            return buffers >= 2 * kwin.outputs().size();
        });
        EXPECT_TRUE(drawn) << buffers << " buffers of the outputs' sizes";
        looked = kwin.log_text("watch.log").size();
    }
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

std::unique_ptr<world> make_world(const std::string& name) {
    if (name == "xvfb") return std::make_unique<xvfb_world>();
    if (name == "kwin") return std::make_unique<kwin_world>();
    return std::make_unique<sway_world>();
}

class idle_watch : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        w = make_world(GetParam());
        if (w->unavailable()) GTEST_SKIP() << *w->unavailable();
    }
    void TearDown() override { w.reset(); }

    // Whether the watch runs a saver now.
    bool saver_runs() const { return !children_of(watch).empty(); }

    // Keys until the saver has ended: a key that reaches the saver ends it.
    void key_until_the_saver_ends() {
        for (int tries = 0; tries < 6 && saver_runs(); ++tries) {
            w->press_key();
            wait_until([&] { return !saver_runs(); }, 5s);
        }
        ASSERT_FALSE(saver_runs()) << "the saver still runs after keys";
    }

    void crash_and_come_back();

    // The line the watch starts with.
    std::string source_line() const { return "vellomar: idle source " + w->source_name() + ", idle time 1 s\n"; }
    // What `vellomar --idle-status` prints while the watch runs.
    std::string status_text(bool shown, const std::string& inhibit = {}) const {
        return "source: " + w->source_name() + "\nidle time: 1 s\nsaver: " + (shown ? "shown" : "not shown") + "\n" +
               (inhibit.empty() ? "" : "inhibit: " + inhibit + "\n");
    }
    // Waits until the status is the one given.
    void expect_status(const std::string& expected) {
        command_result status;
        EXPECT_TRUE(wait_until([&] { return (status = w->idle_status()).out == expected && status.status == 0; }))
            << status.status << "\n" << status.out << status.err;
    }

    std::unique_ptr<world> w;
    pid_t watch = -1;
};

// The lines of vellomar's own in a log, without those of the protocol or the server.
std::string own_lines(const std::string& log) {
    std::istringstream all(log);
    std::string lines;
    for (std::string line; std::getline(all, line);) {
        if (line.starts_with("vellomar:")) lines += line + "\n";
    }
    return lines;
}

// The status of a watch started where another runs.
constexpr int another_watch_runs = 3;

void write_file(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// The value of a setting of the watch's systemd unit.
std::string unit_setting(const std::string& key) {
    std::istringstream unit(file_bytes(IDLE_UNIT));
    for (std::string line; std::getline(unit, line);) {
        if (line.starts_with(key + "=")) return line.substr(key.size() + 1);
    }
    return {};
}

const std::string shown_on_idle = "vellomar: saver shown (idle)\n";
const std::string ended_on_input = "vellomar: saver ended (input)\n";
const std::string crashed = "vellomar: saver ended (status 137); it shows again after the next idle time\n";

TEST_P(idle_watch, shows_the_saver_after_the_idle_time_again_after_a_key_or_a_crash_and_ends_with_it_on_sigterm) {
    w->start_watch("watch.log");
    watch = w->watch_pid("watch.log");
    ASSERT_GT(watch, 0);
    w->expect_saver_everywhere();
    // One watch per session, with a status of its own, which the unit does not restart for.
    w->start_watch("second.log");
    EXPECT_EQ(w->watch_status("second.log", 30s), another_watch_runs);
    EXPECT_EQ(unit_setting("RestartPreventExitStatus"), std::to_string(another_watch_runs));
    EXPECT_NE(w->watch_log("second.log").find("an idle watch runs already"), std::string::npos)
        << w->watch_log("second.log");

    std::string lines = source_line() + shown_on_idle;
    if (w->has_input()) {
        key_until_the_saver_ends();
        ASSERT_TRUE(wait_until([&] { return saver_runs(); })) << "the saver did not come back";
        w->expect_saver_everywhere();
        crash_and_come_back();
        lines += ended_on_input + shown_on_idle + crashed + shown_on_idle;
    }

    const std::vector<pid_t> savers = children_of(watch);
    ASSERT_EQ(kill(watch, SIGTERM), 0);
    EXPECT_EQ(w->watch_status("watch.log", 30s), 0);
    for (const pid_t saver : savers) EXPECT_NE(kill(saver, 0), 0) << "saver " << saver << " outlived the watch";
    EXPECT_EQ(w->watch_log("watch.log"), lines);
}

void idle_watch::crash_and_come_back() {
    // A saver that crashes: one line, and the watch goes on; it shows the saver again once the
    // user has been active and idle again.
    ASSERT_EQ(kill(children_of(watch).front(), SIGKILL), 0);
    ASSERT_TRUE(wait_until([&] { return w->watch_log("watch.log").ends_with(crashed); })) << w->watch_log("watch.log");
    w->press_key();
    ASSERT_TRUE(wait_until([&] { return saver_runs(); })) << "the saver did not come back after a crash";
    w->expect_saver_everywhere();
}

TEST_P(idle_watch, an_inhibitor_holds_the_saver_off_its_release_shows_it_and_a_lost_server_ends_the_watch_with_255) {
    if (w->has_input()) w->hold();
    w->start_watch("watch.log");
    watch = w->watch_pid("watch.log");
    ASSERT_GT(watch, 0);
    std::string lines = source_line();
    if (w->has_input()) {
        // Not a wait for something to happen: the user must stay idle, held, for several idle times.
        std::this_thread::sleep_for(held_long);
        EXPECT_FALSE(saver_runs()) << "the saver showed while an inhibitor was held";
        expect_status(status_text(false, w->held_inhibit()));
        w->release();
        if (!w->held_inhibit().empty()) {
            lines += "vellomar: inhibit on: " + w->held_inhibit() + "\nvellomar: inhibit off: " + w->held_inhibit() + "\n";
        }
    }
    w->expect_saver_everywhere();
    expect_status(status_text(true));

    // One line for the fault: the saver, which loses its display too, leaves it to the watch.
    w->kill_server();
    EXPECT_EQ(w->watch_status("watch.log", 60s), 255);
    const std::string log = w->watch_log("watch.log");
    EXPECT_EQ(own_lines(log), lines + shown_on_idle + w->lost_line()) << log;
    const command_result gone = w->idle_status();
    EXPECT_EQ(gone.status, 1);
    EXPECT_TRUE(gone.out.starts_with("vellomar: no idle watch runs on display ")) << gone.out << gone.err;
}

// A saver may see the server go before the watch does, and end with an error first: that is the
// server's loss, one line, not a crash of the saver's. The server stopped, then the saver ended,
// then the server killed makes that order every time.
TEST_P(idle_watch, a_saver_that_ends_before_the_watch_hears_of_the_lost_server_is_no_crash) {
    w->start_watch("watch.log");
    watch = w->watch_pid("watch.log");
    ASSERT_GT(watch, 0);
    w->expect_saver_everywhere();
    const std::vector<pid_t> savers = children_of(watch);
    ASSERT_FALSE(savers.empty());

    w->pause_server();
    EXPECT_EQ(kill(savers.front(), SIGKILL), 0);
    // Gone once the watch has taken its status.
    EXPECT_TRUE(wait_until([&] { return kill(savers.front(), 0) != 0; })) << "the watch did not take the saver's end";
    w->kill_server();
    EXPECT_EQ(w->watch_status("watch.log", 60s), 255);
    EXPECT_EQ(own_lines(w->watch_log("watch.log")), source_line() + shown_on_idle + w->lost_line());
}

// No server at all: one line that says what the watch looked for, and 255.
TEST(idle_watch_alone, a_session_without_a_source_of_idle_time_is_one_line_and_255) {
    const std::string runtime = temporary_file("idle-runtime");
    std::filesystem::remove(runtime);
    std::filesystem::create_directory(runtime);
    const command_result alone =
        run({VELLOMAR, "--idle", "1"},
            {"WAYLAND_DISPLAY=", "DISPLAY=", "DBUS_SESSION_BUS_ADDRESS=", "XDG_RUNTIME_DIR=" + runtime});
    std::filesystem::remove_all(runtime);
    EXPECT_EQ(alone.status, 255);
    EXPECT_EQ(alone.err,
              "vellomar: no source of idle time: WAYLAND_DISPLAY is not set, no session bus, DISPLAY is not set\n");
}

// One saver at a time on X11: while the watch's saver shows, the X server's saver is on and leaves
// the topmost window, the watch's saver, out of the root's tree; a `vellomar /s` started then
// finds the running saver all the same and ends at once with 0 (a second saver would run until
// input), and the watch's saver runs on (a second one would take the focus from it, which ends
// it).
TEST(idle_watch_x11, a_saver_started_while_the_watchs_saver_shows_ends_at_once_with_0) {
    xvfb_world w;
    w.start_watch("watch.log");
    const pid_t watch = w.watch_pid("watch.log");
    ASSERT_GT(watch, 0);
    ASSERT_TRUE(wait_until([&] { return !children_of(watch).empty(); }));
    w.expect_saver_everywhere();
    const std::vector<pid_t> savers = children_of(watch);

    process by_hand = w.start_saver_by_hand();
    const std::optional<int> status = wait_for_exit(by_hand, 30s);
    stop(by_hand);
    EXPECT_EQ(status, 0) << file_bytes(w.runtime_folder() + "/by-hand.log");
    EXPECT_EQ(children_of(watch), savers) << "the watch's saver did not run on";
}

// The desktop's own blank time, read from a home of the test's own: GNOME's idle-delay through
// gsettings on GSettings' keyfile backend (its schema's default, 300, where the file does not
// set it), Plasma's power-management file; one line at the start for each that comes no later than
// the saver's 600 s, only in a session of that desktop.
TEST(idle_watch_x11, the_desktops_own_blank_before_the_saver_is_one_line_at_the_start) {
    const std::string gnome = "vellomar: the desktop blanks the screen after 300 s, no later than the saver's 600 s: set "
                              "GNOME's Screen Blank (Settings > Power; org.gnome.desktop.session idle-delay) above 600 "
                              "s, or to never\n";
    const std::string plasma_where = " (System Settings > Power Management, on AC power; ";
    const std::string plasma_dim = "vellomar: the desktop dims the screen after 120 s, no later than the saver's 600 s: "
                                   "set Plasma's Dim screen" + plasma_where +
                                   "[AC][DimDisplay] idleTime in ~/.config/powermanagementprofilesrc) above 600 s, or "
                                   "to never\n";
    const std::string plasma_off = "vellomar: the desktop switches off the screen after 600 s, no later than the saver's "
                                   "600 s: set Plasma's Turn off screen" + plasma_where +
                                   "[AC][DPMSControl] idleTime in ~/.config/powermanagementprofilesrc) above 600 s, or "
                                   "to never\n";
    const std::string gnome_300 = "[org/gnome/desktop/session]\nidle-delay=uint32 300\n";
    const std::string gnome_900 = "[org/gnome/desktop/session]\nidle-delay=uint32 900\n";
    const std::string plasma_file = "[AC][DPMSControl]\nidleTime=600\n[AC][DimDisplay]\nidleTime=120000\n";
    const struct {
        const char* what;
        std::string desktop;
        std::string keyfile;  // GSettings' keyfile; none when empty
        std::string plasma;   // powermanagementprofilesrc; none when empty
        std::string lines;
    } cases[] = {
        {"GNOME's 300 s", "GNOME", gnome_300, "", gnome},
        {"GNOME's default", "ubuntu:GNOME", "", "", gnome},
        {"GNOME's 900 s", "GNOME", gnome_900, plasma_file, ""},
        {"Plasma's dim and off", "KDE", gnome_300, plasma_file, plasma_dim + plasma_off},
        {"another desktop", "sway", gnome_300, plasma_file, ""},
    };
    for (const auto& c : cases) {
        xvfb_world w;
        const std::string config = w.runtime_folder() + "/config";
        std::filesystem::create_directories(config + "/glib-2.0/settings");
        if (!c.keyfile.empty()) write_file(config + "/glib-2.0/settings/keyfile", c.keyfile);
        if (!c.plasma.empty()) write_file(config + "/powermanagementprofilesrc", c.plasma);
        w.start_watch("watch.log", "600",
                      {"XDG_CURRENT_DESKTOP=" + c.desktop, "HOME=" + w.runtime_folder(), "XDG_CONFIG_HOME=" + config,
                       "GSETTINGS_BACKEND=keyfile"});
        const pid_t watch = w.watch_pid("watch.log");
        ASSERT_GT(watch, 0);
        // The status is served once the start is done.
        EXPECT_TRUE(wait_until([&] { return w.idle_status().status == 0; })) << c.what;
        ASSERT_EQ(kill(watch, SIGTERM), 0);
        EXPECT_EQ(w.watch_status("watch.log", 30s), 0) << c.what;
        EXPECT_EQ(w.watch_log("watch.log"), "vellomar: idle source X11 IDLETIME, idle time 600 s\n" + c.lines) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(worlds, idle_watch, ::testing::Values("xvfb", "sway", "kwin"),
                         [](const ::testing::TestParamInfo<std::string>& world_name) { return world_name.param; });

}  // namespace
}  // namespace e2e
