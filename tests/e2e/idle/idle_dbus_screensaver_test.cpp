// The idle watcher's org.freedesktop.ScreenSaver service (in idle_dbus_probe) on a dbus-daemon of
// the test's own, with real clients: the test's own connections, gdbus, busctl, GNOME's session
// manager and GNOME's own ScreenSaver service, gsd-screensaver-proxy. Each inhibit is held until
// its cookie comes back from its caller or the caller leaves; the service's other methods and its
// signal; and whose the name is: the watcher's only where no desktop service is on the bus, let go
// when one comes or another program takes it over.
#include <systemd/sd-bus.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "idle_dbus_cases.h"
#include "support/gnome_session_manager.h"
#include "support/private_bus.h"
#include "support/processes.h"
#include "support/wait_until.h"

namespace {

using namespace idle_dbus_cases;
using support::wait_until;

class idle_dbus_screensaver : public testing::Test {
protected:
    void SetUp() override {
        if (bus.address().empty()) FAIL() << "dbus-daemon did not start";
        ASSERT_NE(test_client.connection, nullptr);
    }

    std::string unique_name_of(const e2e::process& p) const { return test_client.unique_name_of(e2e::program_pid(p)); }
    // Until the name is the probe's.
    bool serving(const bus_probe& probe) const {
        return wait_until([&] {
            const std::string owner = test_client.owner_of(screensaver);
            return !owner.empty() && owner == unique_name_of(probe.process);
        });
    }
    // Returns once the probe has handled what came to it before: two round trips, the second sent
    // once the bus has read whatever the probe wrote before its answer to the first.
    void round_trips(const bus_probe& probe) const {
        const std::string name = unique_name_of(probe.process);
        for (int trip = 0; trip < 2; ++trip) {
            ASSERT_GE(sd_bus_call_method(test_client.connection, name.c_str(), "/", "org.freedesktop.DBus.Peer", "Ping",
                                         nullptr, nullptr, ""),
                      0);
        }
    }
    // A method of the service through busctl, a real client; its output.
    std::string busctl(const std::vector<std::string>& call) const {
        std::vector<std::string> command = {
            "busctl", "--address=" + bus.address(), "call", screensaver, "/ScreenSaver", screensaver};
        command.insert(command.end(), call.begin(), call.end());
        const e2e::command_result done = e2e::run(command);
        return done.status == 0 ? done.out : "failed: " + done.err;
    }

    e2e::private_bus bus;
    client test_client{bus};
};

TEST_F(idle_dbus_screensaver, each_inhibit_on_either_path_holds_until_its_cookie_comes_back_from_its_caller) {
    bus_probe probe(bus);
    ASSERT_EQ(probe.wait_for(1), lines{"ready"});
    ASSERT_TRUE(serving(probe));
    const auto first = test_client.inhibit("/org/freedesktop/ScreenSaver");
    const auto second = test_client.inhibit("/ScreenSaver");
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    const std::string inhibit = "inhibited org.freedesktop.ScreenSaver#";
    const std::string holder = " 1 (a player (" + test_client.unique_name() + "): a film)";
    // The probe prints before it answers, so its lines are there once a call returns.
    EXPECT_EQ(probe.now(),
              (lines{"ready", inhibit + std::to_string(*first) + holder, inhibit + std::to_string(*second) + holder}));
    // Another caller cannot give back what this one holds.
    const e2e::command_result other =
        e2e::run({"gdbus", "call", "--session", "--dest", screensaver, "--object-path", "/ScreenSaver", "--method",
                  "org.freedesktop.ScreenSaver.UnInhibit", std::to_string(*second)},
                 {bus.session_variable()});
    EXPECT_NE(other.status, 0) << other.out;
    EXPECT_TRUE(test_client.uninhibit("/ScreenSaver", *first));
    EXPECT_FALSE(test_client.uninhibit("/ScreenSaver", *first));
    EXPECT_TRUE(test_client.uninhibit("/org/freedesktop/ScreenSaver", *second));
    EXPECT_EQ(probe.now(),
              (lines{"ready", inhibit + std::to_string(*first) + holder, inhibit + std::to_string(*second) + holder,
                     inhibit + std::to_string(*first) + " 0", inhibit + std::to_string(*second) + " 0"}));
}

TEST_F(idle_dbus_screensaver, a_caller_that_leaves_the_bus_ends_each_of_its_inhibits_and_no_other) {
    bus_probe probe(bus);
    ASSERT_EQ(probe.wait_for(1), lines{"ready"});
    ASSERT_TRUE(serving(probe));
    const auto kept = test_client.inhibit("/ScreenSaver");
    ASSERT_TRUE(kept);
    std::set<std::string> ends;
    {
        client leaving(bus);
        for (const char* path : {"/ScreenSaver", "/org/freedesktop/ScreenSaver"}) {
            const auto cookie = leaving.inhibit(path);
            ASSERT_TRUE(cookie);
            ends.insert("inhibited org.freedesktop.ScreenSaver#" + std::to_string(*cookie) + " 0");
        }
    }
    const lines seen = probe.wait_for(6);
    EXPECT_EQ(std::set<std::string>(seen.begin() + 4, seen.end()), ends);
    // gdbus leaves the bus as soon as it has the answer.
    const e2e::command_result call =
        e2e::run({"gdbus", "call", "--session", "--dest", screensaver, "--object-path", "/org/freedesktop/ScreenSaver",
                  "--method", "org.freedesktop.ScreenSaver.Inhibit", "firefox", "video-playing"},
                 {bus.session_variable()});
    ASSERT_EQ(call.status, 0) << call.err;
    const lines after = probe.wait_for(8);
    ASSERT_EQ(after.size(), 8u);
    const std::string cookie = call.out.substr(call.out.find(' ') + 1, call.out.find(',') - call.out.find(' ') - 1);
    EXPECT_TRUE(after[6].starts_with("inhibited org.freedesktop.ScreenSaver#" + cookie + " 1 (firefox (:"));
    EXPECT_TRUE(after[6].ends_with("): video-playing)")) << after[6];
    EXPECT_EQ(after[7], "inhibited org.freedesktop.ScreenSaver#" + cookie + " 0");
}

// busctl and gdbus each call once and leave; the test's connection hears the signals.
TEST_F(idle_dbus_screensaver, set_active_shows_and_ends_the_saver_which_get_active_the_time_and_the_signal_tell) {
    std::vector<std::string> signals;
    const auto heard = [](sd_bus_message* m, void* into, sd_bus_error*) {
        int active = 0;
        if (sd_bus_message_read(m, "b", &active) >= 0)
            static_cast<std::vector<std::string>*>(into)->push_back(std::string(sd_bus_message_get_path(m)) +
                                                                    (active ? " true" : " false"));
        return 0;
    };
    ASSERT_GE(sd_bus_match_signal(test_client.connection, nullptr, nullptr, nullptr, screensaver, "ActiveChanged",
                                  heard, &signals),
              0);
    const auto hear = [&](std::size_t n) {
        wait_until([&] {
            while (sd_bus_process(test_client.connection, nullptr) > 0) {}
            return signals.size() >= n;
        });
        return signals;
    };
    bus_probe probe(bus);
    ASSERT_EQ(probe.wait_for(1), lines{"ready"});
    ASSERT_TRUE(serving(probe));
    EXPECT_EQ(busctl({"GetActive"}), "b false\n");
    EXPECT_EQ(busctl({"GetActiveTime"}), "u 0\n");
    EXPECT_EQ(busctl({"SetActive", "b", "true"}), "b true\n");
    EXPECT_EQ(probe.now(), (lines{"ready", "show 1"}));
    EXPECT_EQ(hear(2), (std::vector<std::string>{"/org/freedesktop/ScreenSaver true", "/ScreenSaver true"}));
    EXPECT_EQ(busctl({"GetActive"}), "b true\n");
    // A whole second, however late the test looks.
    EXPECT_TRUE(wait_until([&] {
        const std::string seconds = busctl({"GetActiveTime"});
        return seconds.starts_with("u ") && std::stoul(seconds.substr(2)) >= 1;
    }));
    const e2e::command_result activity =
        e2e::run({"gdbus", "call", "--session", "--dest", screensaver, "--object-path", "/org/freedesktop/ScreenSaver",
                  "--method", "org.freedesktop.ScreenSaver.SimulateUserActivity"},
                 {bus.session_variable()});
    EXPECT_EQ(activity.status, 0) << activity.err;
    EXPECT_EQ(probe.now(), (lines{"ready", "show 1", "activity"}));
    EXPECT_EQ(busctl({"SetActive", "b", "false"}), "b true\n");
    EXPECT_EQ(probe.now(), (lines{"ready", "show 1", "activity", "show 0"}));
    EXPECT_EQ(hear(4), (std::vector<std::string>{"/org/freedesktop/ScreenSaver true", "/ScreenSaver true",
                                                 "/org/freedesktop/ScreenSaver false", "/ScreenSaver false"}));
    EXPECT_EQ(busctl({"GetActive"}), "b false\n");
    EXPECT_EQ(busctl({"GetActiveTime"}), "u 0\n");
}

// A desktop's own service, here the test's connection owning its name: present at the start, the
// watcher never asks for the ScreenSaver name; gone, it takes the name; back, it lets it go.
class desktop_service : public idle_dbus_screensaver, public testing::WithParamInterface<const char*> {};

TEST_P(desktop_service, keeps_the_screensaver_name_from_the_watcher_while_it_is_on_the_bus) {
    ASSERT_GE(sd_bus_request_name(test_client.connection, GetParam(), 0), 0);
    bus_probe probe(bus);
    ASSERT_EQ(probe.wait_for(1), lines{"ready"});
    round_trips(probe);
    EXPECT_EQ(test_client.owner_of(screensaver), "");
    ASSERT_GE(sd_bus_release_name(test_client.connection, GetParam()), 0);
    EXPECT_TRUE(serving(probe));
    ASSERT_GE(sd_bus_request_name(test_client.connection, GetParam(), 0), 0);
    EXPECT_TRUE(test_client.wait_for_owner(screensaver, ""));
    EXPECT_EQ(probe.now(), lines{"ready"});
}

INSTANTIATE_TEST_SUITE_P(, desktop_service,
                         testing::Values("org.gnome.SessionManager", "org.kde.Solid.PowerManagement.PolicyAgent",
                                         "org.kde.ksmserver"),
                         [](const testing::TestParamInfo<const char*>& each) {
                             std::string name = each.param;
                             for (char& c : name) c = c == '.' ? '_' : c;
                             return name;
                         });

TEST_F(idle_dbus_screensaver, another_program_may_take_the_name_over_and_the_inhibits_held_stay_till_their_callers_go) {
    bus_probe probe(bus);
    ASSERT_EQ(probe.wait_for(1), lines{"ready"});
    ASSERT_TRUE(serving(probe));
    std::optional<std::uint32_t> cookie;
    {
        client holder(bus);
        cookie = holder.inhibit("/ScreenSaver");
        ASSERT_TRUE(cookie);
        ASSERT_GE(sd_bus_request_name(test_client.connection, screensaver, SD_BUS_NAME_REPLACE_EXISTING), 0);
        EXPECT_EQ(test_client.owner_of(screensaver), test_client.unique_name());
        round_trips(probe);
        EXPECT_EQ(probe.now().size(), 2u);
    }
    EXPECT_EQ(probe.wait_for(3).back(), "inhibited org.freedesktop.ScreenSaver#" + std::to_string(*cookie) + " 0");
    EXPECT_FALSE(e2e::wait_for_exit(probe.process, 0ms));
    // Free again, the name is the watcher's again.
    ASSERT_GE(sd_bus_release_name(test_client.connection, screensaver), 0);
    EXPECT_TRUE(serving(probe));
}

// The fault seen at login: GNOME's own service, started after the watch, waited in the name's queue
// for ever. The session manager's coming makes the watcher let go; the proxy has the name, and a
// browser's inhibit through it reaches the session manager, whose idle flag the watcher follows.
TEST_F(idle_dbus_screensaver, gnome_s_screensaver_proxy_started_after_the_watch_gets_the_name) {
    bus_probe probe(bus);
    ASSERT_EQ(probe.wait_for(1), lines{"ready"});
    ASSERT_TRUE(serving(probe));
    e2e::process proxy = e2e::spawn({"/usr/libexec/gsd-screensaver-proxy"}, {bus.session_variable()}, 300s);
    e2e::gnome_session_manager manager(bus);
    ASSERT_TRUE(manager.running());
    EXPECT_TRUE(wait_until([&] {
        const std::string owner = test_client.owner_of(screensaver);
        return !owner.empty() && owner == unique_name_of(proxy);
    }));
    EXPECT_TRUE(test_client.inhibit("/org/freedesktop/ScreenSaver"));
    // The proxy passes the application and the reason on to the session manager.
    EXPECT_TRUE(wait_until([&] {
        const std::string last = probe.now().back();
        return last.starts_with("inhibited gnome-session#") && last.ends_with(" 1 (a player: a film)");
    })) << probe.now().back();
    e2e::stop(proxy);
}

}  // namespace
