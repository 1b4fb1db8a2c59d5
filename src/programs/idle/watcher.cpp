/*
 * Wires the sources, the plan, the saver child and the observers together: each listener call
 * stamps its event with the steady clock, hands it to the plan and carries out the returned step
 * in act. The watcher is also a loop source without a descriptor, whose wake time is the plan's
 * next moment; at that moment the loop calls read, and the plan gets time_came. The saver's end
 * reaches the one watcher through the_watcher, which run_watcher sets before any source opens. The
 * inhibits map serves only the log lines and the status text, while the plan keeps its own set.
 */
#include "programs/idle/watcher.h"

#include <unistd.h>

#include <cstdio>
#include <map>
#include <utility>
#include <vector>

#include "platform/linux/end_signals.h"
#include "platform/posix/event_loop.h"
#include "programs/idle/idle_sources.h"
#include "programs/idle/saver_child.h"
#include "programs/idle/services/status_socket.h"
#include "programs/idle/shared/desktop_settings.h"
#include "programs/idle/shared/single_instance.h"
#include "programs/idle/watch_plan.h"

namespace idle {

namespace {

using clock = std::chrono::steady_clock;

// Declared ahead so the constructor can hand it to saver_child; its body needs the_watcher,
// defined below.
void saver_ended(int status);

// An inhibit as the lines and the status tell it: its source, its key there, who holds it and why.
std::string described(const inhibit& which) {
    std::string text = which.source;
    if (!which.key.empty()) text += " " + which.key;
    if (!which.holder.empty()) text += " by " + which.holder;
    if (!which.reason.empty()) text += " (" + which.reason + ")";
    return text;
}

// The listener of every source, and a source of the loop itself: the plan's moments are its
// wake-ups (no descriptor), at which it asks the plan again.
class watcher final : public listener, public posix_host::event_source {
public:
    // idle_ms is kept only for the status text.
    watcher(const std::string& program, std::uint32_t milliseconds)
        : saver(program, idle::saver_ended), idle_ms(milliseconds), plan(std::chrono::milliseconds(milliseconds)) {}

    void idle_changed(bool idle) override { act(plan.idle_changed(idle, clock::now())); }

    // An inhibit is one by its source and its key there; told once as it starts and once as it ends.
    void inhibit_changed(const inhibit& which, bool held) override {
        const auto identity = std::make_pair(which.source, which.key);
        const auto known = inhibits.find(identity);
        // A report that repeats the known state prints nothing, but every report still goes to the
        // plan, whose set ignores a repeated start.
        if (held && known == inhibits.end()) {
            std::fprintf(stderr, "vellomar: inhibit on: %s\n", described(which).c_str());
            inhibits.emplace(identity, which);
        } else if (!held && known != inhibits.end()) {
            std::fprintf(stderr, "vellomar: inhibit off: %s\n", described(known->second).c_str());
            inhibits.erase(known);
        }
        // The plan's identity joins source and key with a newline, so source "a" with key "b c"
        // stays apart from source "a b" with key "c", as long as neither contains a newline.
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
        // _exit skips static destructors, so the saver is stopped just before it.
        _exit(255);
    }

    int descriptor() override { return -1; }
    std::optional<clock::time_point> wake_at() override { return plan.next_moment(); }
    void read() override {
        const clock::time_point now = clock::now();
        // The loop may call read before the moment comes; time_came is given only once the plan's
        // moment has passed.
        if (const auto next = plan.next_moment(); next && *next <= now) act(plan.time_came(now));
    }

    void ended(int status) {
        for (watch_observer* o : observers) o->saver_shown(false);
        // On a nonzero status, the idle source's confirm_server is called before the plan hears of
        // the end.
        if (status != 0) server->confirm_server();
        act(plan.saver_ended(status, clock::now()));
    }

    void end() {
        saver.stop();
        posix_host::main_loop().end(0);
    }

    // What `vellomar --idle-status` prints, a line each.
    std::string status() const {
        std::string text = std::string("source: ") + server->name() + "\n";
        text += "idle time: " + std::to_string(idle_ms / 1000) + " s\n";
        text += std::string("saver: ") + (plan.saver_running() ? "shown" : "not shown") + "\n";
        for (const auto& [identity, which] : inhibits) text += "inhibit: " + described(which) + "\n";
        return text;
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
        // A saver that cannot start is handled as one that ended with status 255. The observers
        // then hear saver_shown(false), and the plan logs the status line and does not retry at
        // once, since either the show left armed false or idle was false.
        if (!saver.start()) {
            ended(255);
            return;
        }
        for (watch_observer* o : observers) o->saver_shown(true);
    }

    std::uint32_t idle_ms;
    watch_plan plan;
    std::vector<watch_observer*> observers;
    std::map<std::pair<std::string, std::string>, inhibit> inhibits;  // held now, by source and key
};

watcher* the_watcher = nullptr;

void saver_ended(int status) { the_watcher->ended(status); }

void end_watch() { the_watcher->end(); }

}  // namespace

int run_watcher(const std::string& saver, std::uint32_t milliseconds) {
    // Static, so it outlives the loop; the_watcher is set before the end signals are watched,
    // because end_watch dereferences it.
    static watcher watch(saver, milliseconds);
    the_watcher = &watch;
    linux_host::watch_end_signals(end_watch);
    posix_host::event_loop& loop = posix_host::main_loop();
    const opened_sources opened = open_sources(loop, watch, milliseconds);
    // A missing source ends the watcher with 255 before the loop runs.
    if (!opened.missing.empty()) {
        std::fprintf(stderr, "%s\n", opened.missing.c_str());
        return 255;
    }
    // Set before the status socket is served, since status() dereferences server.
    watch.server = opened.idle;
    // The seconds are truncated, e.g. 90500 ms gives 90.
    for (const std::string& line : blank_lines(read_desktop_blanks(), milliseconds / 1000))
        std::fprintf(stderr, "%s\n", line.c_str());
    loop.add_source(watch);
    const std::unique_ptr<status_socket> status =
        status_socket::serve(session_file(session_display(), ".status"), [] { return the_watcher->status(); });
    // A socket that cannot be served leaves the watcher running without one.
    if (status) loop.add_source(*status);
    return loop.run();
}

}  // namespace idle
