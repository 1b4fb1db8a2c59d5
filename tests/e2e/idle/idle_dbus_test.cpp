// The idle watcher's D-Bus sources against the real servers: a dbus-daemon of the test's own,
// GNOME's session manager on it, and a headless mutter on a bus of its own. The sources run in
// idle_dbus_probe, which prints a line for each thing they tell; the clients are real ones: the
// test's own connection, gdbus, gnome-session-inhibit, and mutter's RemoteDesktop for keys.
#include <systemd/sd-bus.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/gnome_session_manager.h"
#include "support/mutter_session.h"
#include "support/private_bus.h"
#include "support/processes.h"

namespace {

using namespace std::chrono_literals;
using lines = std::vector<std::string>;

constexpr const char* screensaver = "org.freedesktop.ScreenSaver";

lines lines_in(const std::string& text) {
    std::istringstream in(text);
    lines out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The lines once there are at least n of them, or those there are after a minute.
template <class read_text>
lines wait_for_lines(std::size_t n, read_text text) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    for (;;) {
        lines now = lines_in(text());
        if (now.size() >= n || std::chrono::steady_clock::now() >= deadline) return now;
        std::this_thread::sleep_for(20ms);
    }
}

// The probe on the test's bus, with its lines in a file of its own.
struct bus_probe {
    explicit bus_probe(const e2e::private_bus& bus)
        : out(e2e::temporary_file("probe")),
          process(e2e::spawn({IDLE_DBUS_PROBE}, {bus.session_variable()}, 300s, out, out)) {}
    ~bus_probe() {
        e2e::stop(process);
        std::filesystem::remove(out);
    }

    lines wait_for(std::size_t n) {
        return wait_for_lines(n, [this] { return e2e::file_bytes(out); });
    }
    lines now() const { return lines_in(e2e::file_bytes(out)); }

    std::string out;
    e2e::process process;
};

// The test's own client of the bus, which stays on it until the test ends it.
struct client {
    explicit client(const e2e::private_bus& bus) : connection(bus.connect()) {}
    ~client() { sd_bus_flush_close_unref(connection); }

    // The cookie, or nothing when the call failed.
    std::optional<std::uint32_t> inhibit(const char* path) const {
        sd_bus_message* reply = nullptr;
        std::optional<std::uint32_t> cookie;
        std::uint32_t value = 0;
        if (sd_bus_call_method(connection, screensaver, path, screensaver, "Inhibit", nullptr, &reply, "ss",
                               "a player", "a film") >= 0 &&
            sd_bus_message_read(reply, "u", &value) >= 0)
            cookie = value;
        sd_bus_message_unref(reply);
        return cookie;
    }
    bool uninhibit(const char* path, std::uint32_t cookie) const {
        return sd_bus_call_method(connection, screensaver, path, screensaver, "UnInhibit", nullptr, nullptr, "u",
                                  cookie) >= 0;
    }
    std::optional<std::uint32_t> inhibited_actions() const {
        std::uint32_t actions = 0;
        if (sd_bus_get_property_trivial(connection, "org.gnome.SessionManager", "/org/gnome/SessionManager",
                                        "org.gnome.SessionManager", "InhibitedActions", nullptr, 'u', &actions) < 0)
            return std::nullopt;
        return actions;
    }
    // Until the session manager's InhibitedActions is that, for a minute at most.
    bool wait_for_actions(std::uint32_t actions) const {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (inhibited_actions() != actions) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }

    sd_bus* connection;
};

class idle_dbus : public testing::Test {
protected:
    // The unique name that owns the name, empty when none does.
    std::string owner_of(const char* name) const {
        sd_bus_message* reply = nullptr;
        const char* owner = nullptr;
        std::string found;
        if (sd_bus_call_method(test_client.connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                               "org.freedesktop.DBus", "GetNameOwner", nullptr, &reply, "s", name) >= 0 &&
            sd_bus_message_read(reply, "s", &owner) >= 0)
            found = owner;
        sd_bus_message_unref(reply);
        return found;
    }

    void SetUp() override {
        if (bus.address().empty()) FAIL() << "dbus-daemon did not start";
        ASSERT_NE(test_client.connection, nullptr);
    }

    e2e::private_bus bus;
    client test_client{bus};
};

TEST_F(idle_dbus, screensaver_inhibits_on_both_paths_hold_until_each_cookie_comes_back_from_its_caller) {
    bus_probe probe(bus);
    ASSERT_EQ(probe.wait_for(1), lines{"ready"});
    const auto first = test_client.inhibit("/org/freedesktop/ScreenSaver");
    ASSERT_TRUE(first);
    // The probe prints before it answers, so its lines are there once a call returns.
    EXPECT_EQ(probe.now(), (lines{"ready", "inhibited org.freedesktop.ScreenSaver 1"}));
    const auto second = test_client.inhibit("/ScreenSaver");
    ASSERT_TRUE(second);
    EXPECT_NE(*first, *second);
    // Another caller cannot give back what this one holds.
    const e2e::command_result other = e2e::run({"gdbus", "call", "--session", "--dest", screensaver,
                                                "--object-path", "/ScreenSaver", "--method",
                                                "org.freedesktop.ScreenSaver.UnInhibit", std::to_string(*second)},
                                               {bus.session_variable()});
    EXPECT_NE(other.status, 0) << other.out;
    EXPECT_TRUE(test_client.uninhibit("/ScreenSaver", *first));
    EXPECT_FALSE(test_client.uninhibit("/ScreenSaver", *first));
    EXPECT_EQ(probe.now(), (lines{"ready", "inhibited org.freedesktop.ScreenSaver 1"}));
    EXPECT_TRUE(test_client.uninhibit("/org/freedesktop/ScreenSaver", *second));
    EXPECT_EQ(probe.now(),
              (lines{"ready", "inhibited org.freedesktop.ScreenSaver 1", "inhibited org.freedesktop.ScreenSaver 0"}));
}

TEST_F(idle_dbus, a_screensaver_caller_that_leaves_the_bus_lets_its_inhibit_go) {
    bus_probe probe(bus);
    ASSERT_EQ(probe.wait_for(1), lines{"ready"});
    // gdbus leaves the bus as soon as it has the answer.
    const e2e::command_result call = e2e::run({"gdbus", "call", "--session", "--dest", screensaver, "--object-path",
                                               "/org/freedesktop/ScreenSaver", "--method",
                                               "org.freedesktop.ScreenSaver.Inhibit", "firefox", "video-playing"},
                                              {bus.session_variable()});
    EXPECT_EQ(call.status, 0) << call.err;
    EXPECT_EQ(probe.wait_for(3), (lines{"ready", "inhibited org.freedesktop.ScreenSaver 1",
                                        "inhibited org.freedesktop.ScreenSaver 0"}));
}

// The other owner even lets its name be taken over, and the watcher does not queue for it.
TEST_F(idle_dbus, the_screensaver_name_owned_by_another_program_is_left_to_it) {
    ASSERT_GE(sd_bus_request_name(test_client.connection, screensaver, SD_BUS_NAME_ALLOW_REPLACEMENT), 0);
    bus_probe probe(bus);
    EXPECT_EQ(probe.wait_for(1), lines{"ready"});
    const char* mine = nullptr;
    ASSERT_GE(sd_bus_get_unique_name(test_client.connection, &mine), 0);
    EXPECT_EQ(owner_of(screensaver), mine);
    ASSERT_GE(sd_bus_release_name(test_client.connection, screensaver), 0);
    EXPECT_EQ(owner_of(screensaver), "");
}

TEST_F(idle_dbus, the_session_bus_gone_is_one_line_and_status_255) {
    bus_probe probe(bus);
    ASSERT_EQ(probe.wait_for(1), lines{"ready"});
    bus.stop();
    EXPECT_EQ(e2e::wait_for_exit(probe.process, 60s), 255);
    EXPECT_EQ(probe.now(), (lines{"ready", "vellomar: the session bus is gone"}));
}

TEST_F(idle_dbus, gnome_session_s_idle_flag_held_before_the_start_is_seen_and_so_is_its_end) {
    e2e::gnome_session_manager manager(bus);
    ASSERT_TRUE(manager.running());
    e2e::process inhibitor = e2e::spawn({"gnome-session-inhibit", "--inhibit", "idle", "sleep", "300"},
                                        {bus.session_variable()});
    ASSERT_TRUE(test_client.wait_for_actions(8));
    bus_probe probe(bus);
    // The flag is asked for without waiting, so it comes after the sources are ready.
    EXPECT_EQ(probe.wait_for(2), (lines{"ready", "inhibited gnome-session 1"}));
    e2e::stop(inhibitor);
    EXPECT_EQ(probe.wait_for(3), (lines{"ready", "inhibited gnome-session 1", "inhibited gnome-session 0"}));
}

TEST_F(idle_dbus, a_gnome_session_manager_that_comes_later_is_watched_for_its_idle_flag_alone_until_it_goes) {
    bus_probe probe(bus);
    ASSERT_EQ(probe.wait_for(1), lines{"ready"});
    e2e::gnome_session_manager manager(bus);
    ASSERT_TRUE(manager.running());
    const std::vector<std::string> session = {bus.session_variable()};
    e2e::process idle = e2e::spawn({"gnome-session-inhibit", "--inhibit", "idle", "sleep", "300"}, session);
    EXPECT_EQ(probe.wait_for(2), (lines{"ready", "inhibited gnome-session 1"}));
    // Logging out inhibited is not idleness inhibited.
    e2e::process logout = e2e::spawn({"gnome-session-inhibit", "--inhibit", "logout", "sleep", "300"}, session);
    ASSERT_TRUE(test_client.wait_for_actions(1 | 8));
    e2e::stop(idle);
    EXPECT_EQ(probe.wait_for(3), (lines{"ready", "inhibited gnome-session 1", "inhibited gnome-session 0"}));
    idle = e2e::spawn({"gnome-session-inhibit", "--inhibit", "idle", "sleep", "300"}, session);
    EXPECT_EQ(probe.wait_for(4).back(), "inhibited gnome-session 1");
    manager.kill();
    EXPECT_EQ(probe.wait_for(5), (lines{"ready", "inhibited gnome-session 1", "inhibited gnome-session 0",
                                        "inhibited gnome-session 1", "inhibited gnome-session 0"}));
    e2e::stop(logout);
    e2e::stop(idle);
}

// The idle monitor of a real mutter, with keys through its RemoteDesktop. Mutter's end also ends
// its bus (dbus-run-session), so which of the two the probe hears first is the race of the kill.
TEST(idle_dbus_mutter, idle_after_the_time_asked_active_on_a_key_idle_again_and_mutter_gone_is_status_255) {
    e2e::mutter_session mutter("vellomar-idle-e2e");
    if (mutter.unavailable()) GTEST_SKIP() << *mutter.unavailable();
    e2e::process probe = mutter.start({IDLE_DBUS_PROBE, "--idle", "1000"}, "probe");
    const auto text = [&] { return mutter.log_text("probe"); };
    EXPECT_EQ(wait_for_lines(2, text), (lines{"ready", "idle 1"})) << mutter.compositor_log();
    mutter.key();
    EXPECT_EQ(wait_for_lines(3, text), (lines{"ready", "idle 1", "idle 0"}));
    EXPECT_EQ(wait_for_lines(4, text), (lines{"ready", "idle 1", "idle 0", "idle 1"}));
    mutter.kill_compositor();
    EXPECT_EQ(e2e::wait_for_exit(probe, 60s), 255);
    const lines all = lines_in(text());
    ASSERT_EQ(all.size(), 5u) << text();
    EXPECT_TRUE(all[4] == "vellomar: mutter's idle monitor is gone" || all[4] == "vellomar: the session bus is gone")
        << all[4];
}

}  // namespace
