// The idle watcher's D-Bus sources against the real servers: a dbus-daemon of the test's own,
// GNOME's session manager on it, and a headless mutter on a bus of its own. The sources run in
// idle_dbus_probe, which prints a line for each thing they tell; the clients are real ones:
// gnome-session-inhibit, and mutter's RemoteDesktop for keys. The ScreenSaver service's cases are
// in idle_dbus_screensaver_test.cpp.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "idle_dbus_cases.h"
#include "support/gnome_session_manager.h"
#include "support/mutter_session.h"
#include "support/private_bus.h"
#include "support/processes.h"

namespace {

using namespace idle_dbus_cases;

class idle_dbus : public testing::Test {
protected:
    void SetUp() override {
        if (bus.address().empty()) FAIL() << "dbus-daemon did not start";
        ASSERT_NE(test_client.connection, nullptr);
    }

    e2e::private_bus bus;
    client test_client{bus};
};

TEST_F(idle_dbus, the_session_bus_gone_is_one_line_and_status_255) {
    bus_probe probe(bus);
    ASSERT_EQ(probe.wait_for(1), lines{"ready"});
    bus.stop();
    EXPECT_EQ(e2e::wait_for_exit(probe.process, 60s), 255);
    EXPECT_EQ(probe.now(), (lines{"ready", "vellomar: the session bus is gone"}));
}

// The session manager's inhibitors' paths, named a, b, ... in the order they first appear, as
// the session manager numbers them as it likes.
lines named_inhibitors(const lines& seen) {
    const std::string prefix = "inhibited gnome-session#";
    std::map<std::string, std::string> names;
    lines named;
    for (const std::string& line : seen) {
        if (!line.starts_with(prefix)) {
            named.push_back(line);
            continue;
        }
        const std::size_t end = line.find(' ', prefix.size());
        const std::string path = line.substr(prefix.size(), end - prefix.size());
        const auto [name, added] = names.try_emplace(path, std::string(1, static_cast<char>('a' + names.size())));
        named.push_back(prefix + name->second + line.substr(end));
    }
    return named;
}

// gnome-session-inhibit, as a player: what it inhibits, as whom and why, while it runs.
e2e::process inhibitor(const e2e::private_bus& bus, const char* what, const char* application) {
    return e2e::spawn(
        {"gnome-session-inhibit", "--app-id", application, "--reason", "a film", "--inhibit", what, "sleep", "300"},
        {bus.session_variable()});
}

// The second inhibitor changes no flag: only the session manager's InhibitorAdded tells of it.
TEST_F(idle_dbus, gnome_session_s_idle_inhibitors_held_before_the_start_or_after_are_seen_and_so_are_their_ends) {
    e2e::gnome_session_manager manager(bus);
    ASSERT_TRUE(manager.running());
    e2e::process first = inhibitor(bus, "idle", "org.example.Player");
    ASSERT_TRUE(test_client.wait_for_actions(8));
    bus_probe probe(bus);
    // The flag is asked for without waiting, so it comes after the sources are ready.
    const std::string held_by_player = " 1 (org.example.Player: a film)";
    EXPECT_EQ(named_inhibitors(probe.wait_for(2)), (lines{"ready", "inhibited gnome-session#a" + held_by_player}));
    e2e::process second = inhibitor(bus, "idle", "org.example.Browser");
    EXPECT_EQ(named_inhibitors(probe.wait_for(3)),
              (lines{"ready", "inhibited gnome-session#a" + held_by_player,
                     "inhibited gnome-session#b 1 (org.example.Browser: a film)"}));
    e2e::stop(first);
    EXPECT_EQ(named_inhibitors(probe.wait_for(4)).back(), "inhibited gnome-session#a 0");
    e2e::stop(second);
    EXPECT_EQ(named_inhibitors(probe.wait_for(5)).back(), "inhibited gnome-session#b 0");
}

TEST_F(idle_dbus, a_gnome_session_manager_that_comes_later_is_watched_for_idle_inhibitors_alone_until_it_goes) {
    bus_probe probe(bus);
    ASSERT_EQ(probe.wait_for(1), lines{"ready"});
    e2e::gnome_session_manager manager(bus);
    ASSERT_TRUE(manager.running());
    e2e::process idle = inhibitor(bus, "idle", "org.example.Player");
    const std::string held_a = "inhibited gnome-session#a 1 (org.example.Player: a film)";
    EXPECT_EQ(named_inhibitors(probe.wait_for(2)), (lines{"ready", held_a}));
    // Logging out inhibited is not idleness inhibited.
    e2e::process logout = inhibitor(bus, "logout", "org.example.Editor");
    ASSERT_TRUE(test_client.wait_for_actions(1 | 8));
    e2e::stop(idle);
    EXPECT_EQ(named_inhibitors(probe.wait_for(3)), (lines{"ready", held_a, "inhibited gnome-session#a 0"}));
    idle = inhibitor(bus, "idle", "org.example.Player");
    const std::string held_b = "inhibited gnome-session#b 1 (org.example.Player: a film)";
    EXPECT_EQ(named_inhibitors(probe.wait_for(4)).back(), held_b);
    manager.kill();
    EXPECT_EQ(named_inhibitors(probe.wait_for(5)),
              (lines{"ready", held_a, "inhibited gnome-session#a 0", held_b, "inhibited gnome-session#b 0"}));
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
