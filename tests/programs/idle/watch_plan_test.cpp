// The idle watcher's decisions without a connection or a clock: sequences of what the sources and
// the saver report, each at its moment, with what the watcher does after every event.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "programs/idle/watch_plan.h"

namespace {

using namespace std::chrono_literals;
using moment = idle::watch_plan::moment;

// The idle time of every case.
constexpr auto idle_time = 1000ms;
// The cases' moments count from here, in milliseconds.
const moment start{std::chrono::hours(1)};

// What the watcher does after a step: "END" (it ends the saver), "SHOW" (it starts one), the lines
// it prints (without "vellomar: saver ", where they start so), "+idle" or "-idle" (what it tells
// the observers of the user's idleness), "@N" (the moment it asks again); "-" for none of them.
std::string render(const idle::watch_plan& plan, const idle::watch_plan::step& s) {
    // Parts always come in this order, whatever order the watcher acted in, so a show that follows
    // an end renders as "SHOW ended (input) shown (idle)".
    std::vector<std::string> parts;
    if (s.end) parts.emplace_back("END");
    if (s.show) parts.emplace_back("SHOW");
    for (const std::string& line : s.lines) {
        const std::string prefix = "vellomar: saver ";
        // The prefix is cut only at the start of a line; any other line appears whole.
        parts.push_back(line.starts_with(prefix) ? line.substr(prefix.size()) : line);
    }
    // user_idle is optional: when empty, nothing was told to the observers and no part is added.
    if (s.user_idle) parts.emplace_back(*s.user_idle ? "+idle" : "-idle");
    // The next moment comes from the plan after the step, not from the step itself. A pending
    // moment therefore shows again on every later step until it is used or cleared, as with "5999
    // time" still giving "@6000".
    if (const auto next = plan.next_moment()) {
        // Counting from start makes "@N" use the same milliseconds as the steps' "at" values, so
        // 1000 ms after a release at 5000 renders as "@6000".
        const auto at = std::chrono::duration_cast<std::chrono::milliseconds>(*next - start);
        parts.push_back("@" + std::to_string(at.count()));
    }
    std::string text;
    for (const std::string& p : parts) text += (text.empty() ? "" : " ") + p;
    return text.empty() ? "-" : text;
}

// An event: "idle", "active", "hold NAME", "release NAME", "activity" (SimulateUserActivity),
// "request" and "request off" (SetActive), "sleep", "resume", "away" and "back" (the session's
// turn on its seat), "time" (the moment asked for has come), "end STATUS" (the saver's own end).
idle::watch_plan::step apply(idle::watch_plan& plan, const std::string& event, moment now) {
    if (event == "idle") return plan.idle_changed(true, now);
    if (event == "active") return plan.idle_changed(false, now);
    if (event.starts_with("hold ")) return plan.inhibited_changed(event.substr(5), true, now);
    if (event.starts_with("release ")) return plan.inhibited_changed(event.substr(8), false, now);
    if (event == "activity") return plan.user_activity(now);
    if (event == "request") return plan.show_requested(true, now);
    if (event == "request off") return plan.show_requested(false, now);
    if (event == "sleep") return plan.sleeping(true, now);
    if (event == "resume") return plan.sleeping(false, now);
    if (event == "away") return plan.session_active(false, now);
    if (event == "back") return plan.session_active(true, now);
    if (event == "time") return plan.time_came(now);
    // The number after "end " is the saver's exit status: "end 139" gives 139. std::stoi throws if
    // there is no number there.
    if (event.starts_with("end ")) return plan.saver_ended(std::stoi(event.substr(4)), now);
    // An unknown event fails the test but goes on with an empty step. That step then renders only
    // the plan's next moment, or "-".
    ADD_FAILURE() << "no such event: " << event;
    return {};
}

// The line expected after an exit status of 139, shared by the crash cases.
const std::string crashed_11 = "ended (status 139); it shows again after the next idle time";

struct step_case {
    // The rows list their moments in order, so no step goes back in time.
    int at;  // milliseconds from the start
    std::string event;
    std::string expected;
};

struct plan_case {
    const char* what;
    std::vector<step_case> steps;
};

// Each case gets a fresh plan with the 1000 ms idle time. State carries from step to step within a
// case but never between cases.
void run_cases(const std::vector<plan_case>& cases) {
    for (const auto& c : cases) {
        idle::watch_plan plan(idle_time);
        for (const auto& [at, event, expected] : c.steps) {
            const idle::watch_plan::step s = apply(plan, event, start + std::chrono::milliseconds(at));
            // The message names the case, the moment and the event, so a failure points at the one
            // step that went wrong.
            EXPECT_EQ(render(plan, s), expected) << c.what << ", at " << at << " " << event;
        }
    }
}

// "end 0" reports "ended (input)". Any other status gives the status line, and the saver stays off
// until the source goes active and then idle again. An idle report while a saver runs only tells
// the observers. If a new idle period began while the saver ran, its end starts the next saver at
// once. A status-255 end at the moment of the show holds off any later show, even after a hold
// ends.
TEST(watch_plan, shows_the_saver_once_an_idle_period_as_idle_and_the_savers_ends_come) {
    run_cases({
        {"idle shows it", {{1000, "idle", "SHOW shown (idle) +idle"}}},
        {"active alone shows nothing", {{0, "active", "-"}}},
        {"ended on input, then idle again",
         {{1000, "idle", "SHOW shown (idle) +idle"},
          {1500, "active", "-idle"},
          {1600, "end 0", "ended (input)"},
          {2500, "idle", "SHOW shown (idle) +idle"}}},
        {"ended, the active report after the end",
         {{1000, "idle", "SHOW shown (idle) +idle"},
          {1500, "end 0", "ended (input)"},
          {1600, "active", "-idle"},
          {2600, "idle", "SHOW shown (idle) +idle"}}},
        {"not again in the same idle period",
         {{1000, "idle", "SHOW shown (idle) +idle"}, {1500, "end 0", "ended (input)"}, {1600, "time", "-"}}},
        {"a crash gives a line, and no loop",
         {{1000, "idle", "SHOW shown (idle) +idle"},
          {1500, "end 139", crashed_11},
          {1600, "idle", "-"},
          {1700, "active", "-idle"},
          {2700, "idle", "SHOW shown (idle) +idle"}}},
        {"a saver that could not start, then a hold and its end",
         {{1000, "idle", "SHOW shown (idle) +idle"},
          {1000, "end 255", "ended (status 255); it shows again after the next idle time"},
          {1100, "hold a", "-"},
          {1200, "release a", "-"},
          {2200, "time", "-"}}},
        {"active and idle while the saver runs: no second saver, and a new one once it has ended",
         {{1000, "idle", "SHOW shown (idle) +idle"},
          {1500, "active", "-idle"},
          {2500, "idle", "+idle"},
          {2600, "end 0", "SHOW ended (input) shown (idle)"}}},
        {"a crash after the user came back and went idle: its line, and shown again",
         {{1000, "idle", "SHOW shown (idle) +idle"},
          {1500, "active", "-idle"},
          {2500, "idle", "+idle"},
          {2600, "end 139", "SHOW " + crashed_11 + " shown (idle)"}}},
    });
}

// The last hold's end counts as input for the saver (not for the observers): a full idle time from
// it, whatever the idle source says meanwhile.
TEST(watch_plan, a_full_idle_time_after_the_last_hold_ends) {
    // When the last hold ends while the source is idle, the saver is due a full idle time after
    // the release: 5000 gives @6000. If the release comes less than an idle time before the source
    // reports idle, only the remainder is waited: 900 then 1000 gives @1900. A new hold cancels
    // the pending moment. Holds are kept by name, so a doubled hold is one hold, and a release of
    // an unknown name does nothing.
    run_cases({
        {"held before idle: shown an idle time after the release",
         {{0, "hold video", "-"},
          {1000, "idle", "+idle"},
          {5000, "release video", "@6000"},
          {5999, "time", "@6000"},
          {6000, "time", "SHOW shown (idle)"}}},
        {"input after the release: the source's next idle comes later and shows it",
         {{0, "hold video", "-"},
          {1000, "idle", "+idle"},
          {5000, "release video", "@6000"},
          {5500, "active", "-idle"},
          {6500, "idle", "SHOW shown (idle) +idle"}}},
        {"the source idle before the idle time from the release: it waits the rest",
         {{0, "hold video", "-"},
          {900, "release video", "-"},
          {1000, "idle", "+idle @1900"},
          {1900, "time", "SHOW shown (idle)"}}},
        {"released after the user came back: nothing until idle",
         {{0, "hold video", "-"},
          {1000, "idle", "+idle"},
          {1500, "active", "-idle"},
          {1600, "release video", "-"},
          {2500, "idle", "+idle @2600"},
          {2600, "time", "SHOW shown (idle)"}}},
        {"two holders: the time counts from the last one's end",
         {{0, "hold a", "-"},
          {0, "hold b", "-"},
          {1000, "idle", "+idle"},
          {2000, "release a", "-"},
          {3000, "release b", "@4000"},
          {4000, "time", "SHOW shown (idle)"}}},
        {"a new hold while the time counts: nothing, and a new count at its end",
         {{0, "hold a", "-"},
          {1000, "idle", "+idle"},
          {2000, "release a", "@3000"},
          {2500, "hold a", "-"},
          {3000, "time", "-"},
          {3200, "release a", "@4200"},
          {4200, "time", "SHOW shown (idle)"}}},
        {"the same holder twice is one hold",
         {{0, "hold a", "-"}, {0, "hold a", "-"}, {1000, "idle", "+idle"}, {1000, "release a", "@2000"}}},
        {"a release of one never held changes nothing",
         {{0, "release a", "-"}, {1000, "idle", "SHOW shown (idle) +idle"}}},
        {"held while the saver runs: it runs on, and no second saver",
         {{1000, "idle", "SHOW shown (idle) +idle"},
          {1100, "hold a", "-"},
          {1200, "release a", "-"},
          {2200, "time", "-"},
          {2300, "end 0", "ended (input)"}}},
        {"held during the saver, still held at the next idle",
         {{1000, "idle", "SHOW shown (idle) +idle"},
          {1100, "hold a", "-"},
          {1200, "active", "-idle"},
          {1300, "end 0", "ended (input)"},
          {2200, "idle", "+idle"},
          {2300, "release a", "@3300"},
          {3300, "time", "SHOW shown (idle)"}}},
    });
}

// Sleep and another user's session end a running saver and hold it off; after resume and the
// session's return, a full idle time from then.
TEST(watch_plan, sleep_and_the_sessions_turn_end_the_saver_and_count_the_idle_time_again) {
    // Only a saver ended by the watcher renders END. Its own end, reported by "end N", never does.
    // While asleep or away, "time" does nothing. Resume and return each ask for a moment one idle
    // time later. A crash followed by sleep and resume shows again without first needing input.
    run_cases({
        {"the saver ends before sleep, and shows an idle time after resume",
         {{1000, "idle", "SHOW shown (idle) +idle"},
          {2000, "sleep", "END ended (sleep)"},
          {2100, "time", "-"},
          {9000, "resume", "@10000"},
          {10000, "time", "SHOW shown (idle)"}}},
        {"idle while asleep: nothing until an idle time after resume",
         {{500, "sleep", "-"},
          {1000, "idle", "+idle"},
          {3000, "resume", "@4000"},
          {4000, "time", "SHOW shown (idle)"}}},
        {"input after resume: the source's next idle shows it",
         {{500, "sleep", "-"},
          {1000, "idle", "+idle"},
          {3000, "resume", "@4000"},
          {3500, "active", "-idle"},
          {4500, "idle", "SHOW shown (idle) +idle"}}},
        {"resume without sleep changes nothing", {{0, "resume", "-"}, {1000, "idle", "SHOW shown (idle) +idle"}}},
        {"the saver ends when the session is switched away, and waits for its return",
         {{1000, "idle", "SHOW shown (idle) +idle"},
          {1500, "away", "END ended (session switched away)"},
          {2500, "time", "-"},
          {4000, "back", "@5000"},
          {5000, "time", "SHOW shown (idle)"}}},
        {"idle while away: nothing until an idle time after the return",
         {{0, "away", "-"}, {1000, "idle", "+idle"}, {2000, "back", "@3000"}, {3000, "time", "SHOW shown (idle)"}}},
        {"active reported again while active changes nothing",
         {{0, "back", "-"}, {1000, "idle", "SHOW shown (idle) +idle"}}},
        {"a crash, then sleep: a new idle period after resume",
         {{1000, "idle", "SHOW shown (idle) +idle"},
          {1500, "end 139", crashed_11},
          {2000, "sleep", "-"},
          {3000, "resume", "@4000"},
          {4000, "time", "SHOW shown (idle)"}}},
    });
}

// SimulateUserActivity is input; SetActive shows the saver now, inhibits or not, and ends it.
TEST(watch_plan, a_clients_simulated_input_and_its_requests) {
    // Simulated input ends a running saver, tells the observers -idle and asks again an idle time
    // later. The show at that time reports +idle, so real input afterwards tells nothing more.
    // SetActive shows the saver even while a hold is active, counts as the saver of the current
    // idle period, and is ignored while a saver runs, while asleep or while away. "request off"
    // ends the saver and starts the count again.
    run_cases({
        {"simulated input ends the saver, and the idle time counts from it",
         {{1000, "idle", "SHOW shown (idle) +idle"},
          {1200, "activity", "END ended (SimulateUserActivity) -idle @2200"},
          {2200, "time", "SHOW shown (idle) +idle"}}},
        {"simulated input before the source says idle",
         {{500, "activity", "-"}, {1000, "idle", "@1500"}, {1500, "time", "SHOW shown (idle) +idle"}}},
        {"simulated input, then real input",
         {{1000, "idle", "SHOW shown (idle) +idle"},
          {1200, "activity", "END ended (SimulateUserActivity) -idle @2200"},
          {1300, "active", "-"},
          {2300, "idle", "SHOW shown (idle) +idle"}}},
        {"a request shows it at once, held or not",
         {{0, "hold a", "-"},
          {100, "request", "SHOW shown (SetActive)"},
          {200, "end 0", "ended (input)"},
          {1200, "idle", "+idle"}}},
        {"shown on request while active: the next idle period shows it too",
         {{100, "request", "SHOW shown (SetActive)"},
          {300, "end 0", "ended (input)"},
          {1300, "idle", "SHOW shown (idle) +idle"}}},
        {"a request while the saver runs changes nothing",
         {{1000, "idle", "SHOW shown (idle) +idle"}, {1100, "request", "-"}}},
        {"a request while idle counts as this idle period's saver",
         {{0, "hold a", "-"},
          {1000, "idle", "+idle"},
          {1100, "request", "SHOW shown (SetActive)"},
          {1200, "end 0", "ended (input)"},
          {1300, "release a", "-"}}},
        {"no saver on request while asleep or away",
         {{0, "sleep", "-"}, {100, "request", "-"}, {200, "resume", "-"}, {300, "away", "-"}, {400, "request", "-"}}},
        {"a request for the end ends it, and the idle time counts again",
         {{1000, "idle", "SHOW shown (idle) +idle"},
          {1500, "request off", "END ended (SetActive) @2500"},
          {2500, "time", "SHOW shown (idle)"}}},
        {"a request for the end with no saver changes nothing", {{100, "request off", "-"}}},
    });
}

}  // namespace
