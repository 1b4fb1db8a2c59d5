#include "programs/idle/watch_plan.h"

#include <sys/wait.h>

namespace idle {

bool watch_plan::show_now() {
    if (!idle || !armed || running || !inhibitors.empty()) return false;
    armed = false;
    running = true;
    return true;
}

bool watch_plan::idle_changed(bool now_idle) {
    idle = now_idle;
    if (!now_idle) armed = true;
    return show_now();
}

bool watch_plan::inhibited_changed(std::string_view who, bool inhibited) {
    if (inhibited) {
        inhibitors.emplace(who);
    } else if (const auto held = inhibitors.find(who); held != inhibitors.end()) {
        inhibitors.erase(held);
    }
    return show_now();
}

watch_plan::ending watch_plan::saver_ended(int status) {
    running = false;
    ending e;
    if (status != 0) {
        e.line = "vellomar: the saver ended with status " + std::to_string(status) +
                 "; it shows again after the next idle time";
    }
    e.show = show_now();
    return e;
}

int status_of(int raw) {
    if (WIFEXITED(raw)) return WEXITSTATUS(raw);
    if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
    return raw;
}

}  // namespace idle
