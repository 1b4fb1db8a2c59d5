// Plasma's inhibits: the idle watcher's PolicyAgent source (in idle_dbus_probe) on a dbus-daemon of
// the test's own, against a stub of Plasma's power management policy agent written from its
// public interface (tests/support/policy_agent_stub.py), driven by busctl. A table of cases, each
// a list of steps with the probe's lines after each, worked out by hand: only an inhibition of the
// screen's settings (4) holds the saver off; while one does, each inhibition the agent lists is
// told with its application and reason; the agent's leaving ends them.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "idle_dbus_cases.h"
#include "support/private_bus.h"
#include "support/processes.h"
#include "support/wait_until.h"

namespace {

using namespace idle_dbus_cases;

constexpr const char* agent = "org.kde.Solid.PowerManagement.PolicyAgent";

enum class act { start_agent, stop_agent, start_probe, add, release };

struct step {
    act what;
    std::string inhibition;     // add: "TYPES APPLICATION REASON"; release: the add's index among the adds
    std::optional<lines> then;  // the probe's lines after the step, when they are checked there
};

struct agent_case {
    const char* name;
    std::vector<step> steps;
};

std::string held(const std::string& application, const std::string& reason) {
    return std::string("inhibited ") + agent + "#" + application + ": " + reason + " 1 (" + application + ": " +
           reason + ")";
}
std::string ended(const std::string& key) { return std::string("inhibited ") + agent + "#" + key + " 0"; }

const std::vector<agent_case> cases = {
    {"a_screen_inhibition_held_before_the_start_holds_until_it_is_released",
     {{act::start_agent, "", {}},
      {act::add, "4 firefox video", {}},
      {act::start_probe, "", lines{"ready", held("firefox", "video")}},
      {act::release, "0", lines{"ready", held("firefox", "video"), ended("firefox: video")}}}},
    // The session's and the profile's alone hold nothing; once the screen's holds, all are listed.
    {"other_kinds_do_not_hold_and_are_listed_beside_one_that_does",
     {{act::start_agent, "", {}},
      {act::start_probe, "", lines{"ready"}},
      {act::add, "1 backup copying", {}},
      {act::add, "2 game playing", {}},
      {act::add, "4 firefox video",
       lines{"ready", held("backup", "copying"), held("firefox", "video"), held("game", "playing")}},
      {act::release, "2",
       lines{"ready", held("backup", "copying"), held("firefox", "video"), held("game", "playing"),
             ended("backup: copying"), ended("firefox: video"), ended("game: playing")}}}},
    {"an_agent_that_comes_later_is_followed_and_its_leaving_ends_its_inhibits",
     {{act::start_probe, "", lines{"ready"}},
      {act::start_agent, "", {}},
      {act::add, "4 vlc film", lines{"ready", held("vlc", "film")}},
      {act::add, "4 vlc film",
       lines{"ready", held("vlc", "film"), "inhibited " + std::string(agent) + "#vlc: film 2 1 (vlc: film)"}},
      {act::stop_agent, "",
       lines{"ready", held("vlc", "film"), "inhibited " + std::string(agent) + "#vlc: film 2 1 (vlc: film)",
             ended("vlc: film"), ended("vlc: film 2")}}}},
};

void PrintTo(const agent_case& c, std::ostream* out) { *out << c.name; }

class plasma_agent : public testing::TestWithParam<agent_case> {
protected:
    // An agent's method through busctl; its output, or why it failed.
    std::string busctl(const std::vector<std::string>& call) const {
        std::vector<std::string> command = {
            "busctl", "--address=" + bus.address(), "call", agent, "/org/kde/Solid/PowerManagement/PolicyAgent", agent};
        command.insert(command.end(), call.begin(), call.end());
        const e2e::command_result done = e2e::run(command);
        return done.status == 0 ? done.out : "failed: " + done.err;
    }

    e2e::private_bus bus;
};

TEST_P(plasma_agent, holds_as_the_steps_say) {
    ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
    const std::string agent_out = e2e::temporary_file("agent");
    e2e::process stub;
    std::optional<bus_probe> probe;
    std::vector<std::string> cookies;
    for (std::size_t i = 0; i < GetParam().steps.size(); ++i) {
        const step& s = GetParam().steps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        switch (s.what) {
        case act::start_agent:
            stub = e2e::spawn({POLICY_AGENT_STUB}, {bus.session_variable()}, 300s, agent_out, agent_out);
            ASSERT_TRUE(support::wait_until([&] { return e2e::file_bytes(agent_out) == "owned\n"; }))
                << e2e::file_bytes(agent_out);
            break;
        case act::stop_agent:
            e2e::stop(stub);
            break;
        case act::start_probe:
            probe.emplace(bus);
            break;
        case act::add: {
            std::istringstream words(s.inhibition);
            std::string types, application, reason;
            words >> types >> application >> reason;
            const std::string out = busctl({"AddInhibition", "uss", types, application, reason});
            ASSERT_TRUE(out.starts_with("u ")) << out;
            cookies.push_back(out.substr(2, out.size() - 3));
            break;
        }
        case act::release:
            EXPECT_EQ(busctl({"ReleaseInhibition", "u", cookies.at(std::stoul(s.inhibition))}), "");
            break;
        }
        if (s.then) {
            EXPECT_EQ(probe->wait_for(s.then->size()), *s.then);
        }
    }
    e2e::stop(stub);
    std::filesystem::remove(agent_out);
}

INSTANTIATE_TEST_SUITE_P(, plasma_agent, testing::ValuesIn(cases),
                         [](const auto& each) { return std::string(each.param.name); });

}  // namespace
