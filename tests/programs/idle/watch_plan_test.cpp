// The idle watcher's decisions without a connection: sequences of what the sources and the saver
// report, each with what the watcher does after every event.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "programs/idle/watch_plan.h"

namespace {

// An event: "idle", "active", "hold NAME", "release NAME", "end STATUS". What follows it: "show"
// (the saver starts), "-" (nothing), or the line printed for the saver's end (", show" after it
// when the saver starts again too).
std::string apply(idle::watch_plan& plan, const std::string& event) {
    bool show = false;
    if (event == "idle") {
        show = plan.idle_changed(true);
    } else if (event == "active") {
        show = plan.idle_changed(false);
    } else if (event.starts_with("hold ")) {
        show = plan.inhibited_changed(event.substr(5), true);
    } else if (event.starts_with("release ")) {
        show = plan.inhibited_changed(event.substr(8), false);
    } else if (event.starts_with("end ")) {
        const idle::watch_plan::ending e = plan.saver_ended(std::stoi(event.substr(4)));
        if (e.line.empty()) return e.show ? "show" : "-";
        return e.show ? e.line + ", show" : e.line;
    } else {
        ADD_FAILURE() << "no such event: " << event;
    }
    return show ? "show" : "-";
}

const std::string crashed_11 = "vellomar: the saver ended with status 139; it shows again after the next idle time";

TEST(watch_plan, shows_the_saver_as_idle_inhibitors_and_the_savers_ends_come) {
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> steps;  // event, then what the watcher does
    } cases[] = {
        {"idle shows it", {{"idle", "show"}}},
        {"active alone shows nothing", {{"active", "-"}}},
        {"ended on input, then idle again",
         {{"idle", "show"}, {"active", "-"}, {"end 0", "-"}, {"idle", "show"}}},
        {"ended, the active report after the end",
         {{"idle", "show"}, {"end 0", "-"}, {"active", "-"}, {"idle", "show"}}},
        {"not again in the same idle period", {{"idle", "show"}, {"end 0", "-"}, {"idle", "-"}}},
        {"a crash gives a line, and no loop",
         {{"idle", "show"}, {"end 139", crashed_11}, {"idle", "-"}, {"active", "-"}, {"idle", "show"}}},
        {"a saver that could not start", {{"idle", "show"}, {"end 255",
          "vellomar: the saver ended with status 255; it shows again after the next idle time"}, {"hold a", "-"},
          {"release a", "-"}}},
        {"held before idle: nothing, and shown at the release",
         {{"hold video", "-"}, {"idle", "-"}, {"release video", "show"}}},
        {"released after the user came back: nothing until idle",
         {{"hold video", "-"}, {"idle", "-"}, {"active", "-"}, {"release video", "-"}, {"idle", "show"}}},
        {"two holders: shown when the last lets go",
         {{"hold a", "-"}, {"hold b", "-"}, {"idle", "-"}, {"release a", "-"}, {"release b", "show"}}},
        {"the same holder twice is one hold",
         {{"hold a", "-"}, {"hold a", "-"}, {"idle", "-"}, {"release a", "show"}}},
        {"a release of one never held changes nothing", {{"release a", "-"}, {"idle", "show"}}},
        {"held while the saver runs: it runs on, and no second saver",
         {{"idle", "show"}, {"hold a", "-"}, {"release a", "-"}, {"end 0", "-"}}},
        {"held during the saver, still held at the next idle",
         {{"idle", "show"}, {"hold a", "-"}, {"active", "-"}, {"end 0", "-"}, {"idle", "-"}, {"release a", "show"}}},
        {"active and idle while the saver runs: no second saver, and a new one once it has ended",
         {{"idle", "show"}, {"active", "-"}, {"idle", "-"}, {"end 0", "show"}}},
        {"a crash after the user came back and went idle: its line, and shown again",
         {{"idle", "show"}, {"active", "-"}, {"idle", "-"}, {"end 139", crashed_11 + ", show"}}},
        {"ended while idle again but held: nothing until the release",
         {{"idle", "show"}, {"active", "-"}, {"idle", "-"}, {"hold a", "-"}, {"end 0", "-"}, {"release a", "show"}}},
    };
    for (const auto& c : cases) {
        idle::watch_plan plan;
        for (const auto& [event, expected] : c.steps) {
            EXPECT_EQ(apply(plan, event), expected) << c.what << ", at " << event;
        }
    }
}

// Real children: an exit status as it is, a signal as 128 + n (signals that AddressSanitizer
// leaves alone, so that the asan run sees the same deaths).
TEST(watch_plan, status_of_a_real_child) {
    const struct {
        int code;
        int signal;
        int expected;
    } cases[] = {{0, 0, 0}, {3, 0, 3}, {255, 0, 255}, {0, SIGTERM, 128 + SIGTERM}, {0, SIGKILL, 128 + SIGKILL}};
    for (const auto& c : cases) {
        const pid_t child = fork();
        if (child == 0) {
            if (c.signal != 0) raise(c.signal);
            _exit(c.code);
        }
        int raw = 0;
        ASSERT_EQ(waitpid(child, &raw, 0), child);
        EXPECT_EQ(idle::status_of(raw), c.expected) << c.code << " " << c.signal;
    }
}

}  // namespace
