#pragma once
// The idle watcher's decisions, apart from its connections and its child: when the saver shows,
// and what a saver's end means. The saver shows when the user is idle, no inhibitor is held and
// no saver runs; once shown it waits for the user to be active and idle again, so a saver that
// ends (on input, or crashing) does not come back within the same idle period.
#include <set>
#include <string>
#include <string_view>

namespace idle {

class watch_plan {
public:
    // Each says whether the watcher starts the saver now; when it does, the plan counts it running.
    bool idle_changed(bool idle);
    bool inhibited_changed(std::string_view who, bool inhibited);
    // What the saver's end means: the line the watcher prints, empty for an end on input, and
    // whether the saver starts again now, as when the user came back and went idle again while
    // a saver was still ending.
    struct ending {
        std::string line;
        bool show = false;
    };
    // The saver ended with status (an exit code, or 128 + n for signal n).
    ending saver_ended(int status);

    bool saver_running() const { return running; }

private:
    bool show_now();

    bool idle = false;
    bool armed = true;  // no saver shown since the user was last active
    bool running = false;
    std::set<std::string, std::less<>> inhibitors;
};

// A child's raw wait status as an exit status: 128 + n for signal n, as a shell's.
int status_of(int raw);

}  // namespace idle
