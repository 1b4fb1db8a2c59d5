#include "programs/idle/watcher.h"

#include <unistd.h>

#include <cstdio>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/end_signals.h"
#include "platform/posix/event_loop.h"
#include "programs/idle/idle_sources.h"
#include "programs/idle/saver_child.h"
#include "programs/idle/watch_plan.h"

namespace idle {

namespace {

using clock = std::chrono::steady_clock;

void saver_ended(int status);

// The listener of every source, and a source of the loop itself: the plan's moments are its
// wake-ups (no descriptor), at which it asks the plan again.
class watcher final : public listener, public posix::event_source {
public:
    watcher(const std::string& program, std::uint32_t milliseconds)
        : saver(program, idle::saver_ended), plan(std::chrono::milliseconds(milliseconds)) {}

    void idle_changed(bool idle) override { act(plan.idle_changed(idle, clock::now())); }

    // An inhibit is one by its source and its key there.
    void inhibit_changed(const inhibit& which, bool held) override {
        act(plan.inhibited_changed(which.source + '\n' + which.key, held, clock::now()));
    }

    void user_activity() override { act(plan.user_activity(clock::now())); }
    void show_requested(bool show) override { act(plan.show_requested(show, clock::now())); }
    void sleeping(bool asleep) override { act(plan.sleeping(asleep, clock::now())); }
    void session_active(bool active) override { act(plan.session_active(active, clock::now())); }

    void add_observer(watch_observer& observer) override { observers.push_back(&observer); }

    // Xlib's I/O error handler calls this and must not return, so the watcher ends here.
    void lost(const std::string& line) override {
        saver.stop();
        std::fprintf(stderr, "%s\n", line.c_str());
        _exit(255);
    }

    int descriptor() override { return -1; }
    std::optional<clock::time_point> wake_at() override { return plan.next_moment(); }
    void read() override {
        const clock::time_point now = clock::now();
        if (const auto next = plan.next_moment(); next && *next <= now) act(plan.time_came(now));
    }

    void ended(int status) {
        for (watch_observer* o : observers) o->saver_shown(false);
        if (status != 0) server->confirm_server();
        act(plan.saver_ended(status, clock::now()));
    }

    void end() {
        saver.stop();
        posix::main_loop().post_quit_message(0);
    }

    saver_child saver;
    idle_source* server = nullptr;  // where idle time comes from

private:
    void act(const watch_plan::step& s) {
        for (const std::string& line : s.lines) std::fprintf(stderr, "%s\n", line.c_str());
        if (s.end) {
            saver.stop();
            for (watch_observer* o : observers) o->saver_shown(false);
        }
        if (s.user_idle) {
            for (watch_observer* o : observers) o->user_idle(*s.user_idle);
        }
        if (!s.show) return;
        if (!saver.start()) {
            ended(255);
            return;
        }
        for (watch_observer* o : observers) o->saver_shown(true);
    }

    watch_plan plan;
    std::vector<watch_observer*> observers;
};

watcher* the_watcher = nullptr;

void saver_ended(int status) { the_watcher->ended(status); }

void end_watch() { the_watcher->end(); }

}  // namespace

int run_watcher(const std::string& saver, std::uint32_t milliseconds) {
    static watcher watch(saver, milliseconds);
    the_watcher = &watch;
    posix::watch_end_signals(end_watch);
    posix::event_loop& loop = posix::main_loop();
    const opened_sources opened = open_sources(loop, watch, milliseconds);
    if (!opened.missing.empty()) {
        std::fprintf(stderr, "%s\n", opened.missing.c_str());
        return 255;
    }
    watch.server = opened.idle;
    loop.add_source(watch.saver);
    loop.add_source(watch);
    platform::message m{};
    while (loop.get_message(m)) {}
    return static_cast<int>(platform::quit_code(m));
}

}  // namespace idle
