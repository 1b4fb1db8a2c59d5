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

void saver_ended(int status);

class watcher final : public listener {
public:
    explicit watcher(const std::string& program) : saver(program, idle::saver_ended) {}

    void idle_changed(bool idle) override {
        for (watch_observer* o : observers) o->user_idle(idle);
        act(plan.idle_changed(idle));
    }

    // An inhibit is one by its source and its key there.
    void inhibit_changed(const inhibit& which, bool held) override {
        act(plan.inhibited_changed(which.source + '\n' + which.key, held));
    }

    void add_observer(watch_observer& observer) override { observers.push_back(&observer); }

    // Xlib's I/O error handler calls this and must not return, so the watcher ends here.
    void lost(const std::string& line) override {
        saver.stop();
        std::fprintf(stderr, "%s\n", line.c_str());
        _exit(255);
    }

    void ended(int status) {
        for (watch_observer* o : observers) o->saver_shown(false);
        if (status != 0) server->confirm_server();
        const watch_plan::ending e = plan.saver_ended(status);
        if (!e.line.empty()) std::fprintf(stderr, "%s\n", e.line.c_str());
        act(e.show);
    }

    void end() {
        saver.stop();
        posix::main_loop().post_quit_message(0);
    }

    saver_child saver;
    idle_source* server = nullptr;  // where idle time comes from

private:
    void act(bool show) {
        if (!show) return;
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
    static watcher watch(saver);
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
    platform::message m{};
    while (loop.get_message(m)) {}
    return static_cast<int>(platform::quit_code(m));
}

}  // namespace idle
