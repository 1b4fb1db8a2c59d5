#pragma once
// The idle watcher's decisions, apart from its connections, its child and its clock: when the
// saver shows, when it ends, and what each change is told as. The saver shows when the idle
// source says the user is idle, nothing holds it off, the system is awake, the session is in the
// foreground of its seat and no saver runs; once shown it waits for the user to be active and idle
// again, so a saver that ends (on input, or crashing) does not come back within the same idle
// period. After a hold ends, after resume, after the session's return and after a client's
// simulated input it waits a full idle time counted from then: the idle source, which counts from
// the last real input, may say "idle" at once. Every event comes with the moment it happens, so
// the plan reads no clock; where it waits for a moment, next_moment() says which, and the watcher
// asks again then (time_came).
#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace idle {

class watch_plan {
public:
    using moment = std::chrono::steady_clock::time_point;

    explicit watch_plan(std::chrono::milliseconds idle_period) : idle_time(idle_period) {}

    // What the watcher does after an event, in this order: end the saver that runs, start one,
    // tell the observers whether the user is idle, print the lines.
    struct step {
        bool end = false;
        bool show = false;
        std::optional<bool> user_idle;  // news: idle for the time asked (true), or back (false)
        std::vector<std::string> lines;
    };

    // The idle source: idle for the time asked (true), or active again.
    step idle_changed(bool idle, moment now);
    // An inhibit, by its identity, starts or ends holding the saver off.
    step inhibited_changed(std::string_view who, bool inhibited, moment now);
    // Input the idle source does not see (SimulateUserActivity).
    step user_activity(moment now);
    // A client asks for the saver now (SetActive true) or for its end (false).
    step show_requested(bool show, moment now);
    step sleeping(bool asleep, moment now);
    step session_active(bool active, moment now);
    // The moment next_moment() named has come.
    step time_came(moment now);
    // The saver ended by itself with status (an exit code, or 128 + n for signal n).
    step saver_ended(int status, moment now);

    // The moment by which the plan wants asking again, if it waits for one.
    std::optional<moment> next_moment() const;
    bool saver_running() const { return running; }

private:
    bool could_show() const;
    // The end of the running saver, for the reason given; the idle time counts again from now.
    void end_for(step& s, std::string_view why, moment now);
    // Shows the saver where it may now, and tells of the user's idleness where it changed.
    step settle(step s, moment now);

    std::chrono::milliseconds idle_time;
    bool idle = false;  // as the idle source says
    bool armed = true;  // no saver shown since the user was last active
    bool running = false;
    bool awake = true;
    bool foreground = true;  // the session is the active one of its seat
    bool told_idle = false;  // what the observers were told last
    moment quiet_until{};    // the saver shows from then at the earliest
    moment active_until{};   // a simulated input: the user counts as active until then
    std::set<std::string, std::less<>> inhibitors;
};

}  // namespace idle
