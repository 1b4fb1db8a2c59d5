/*
 * Each event method updates the plan's flags, builds a step and hands it to settle, which alone
 * starts the saver on the idle path and reports changes in the user's idleness. end_for is shared
 * by every path that stops a running saver: it re-arms and pushes quiet_until a full idle time
 * ahead. quiet_until and active_until only move forward, as each update takes the later of the old
 * value and now plus the idle time. next_moment names those same two moments for the watcher's
 * timer.
 */
#include "programs/idle/watch_plan.h"

#include <algorithm>

namespace idle {

namespace {

std::string shown_line(std::string_view why) { return "vellomar: saver shown (" + std::string(why) + ")"; }

std::string ended_line(std::string_view why) { return "vellomar: saver ended (" + std::string(why) + ")"; }

}  // namespace

// quiet_until is left out here and checked in settle, so next_moment can offer it as the moment to
// wait for.
bool watch_plan::could_show() const { return idle && armed && !running && inhibitors.empty() && awake && foreground; }

void watch_plan::end_for(step& s, std::string_view why, moment now) {
    s.end = true;
    s.lines.push_back(ended_line(why));
    running = false;
    armed = true;
    // With an idle time of 60 s and an end at t = 100 s, the saver cannot show before t = 160 s,
    // even if the source says idle throughout.
    quiet_until = std::max(quiet_until, now + idle_time);
}

watch_plan::step watch_plan::settle(step s, moment now) {
    if (could_show() && now >= quiet_until) {
        s.show = true;
        s.lines.push_back(shown_line("idle"));
        running = true;
        armed = false;
    }
    // After a simulated input at t, the observers keep hearing "not idle" until t plus the idle
    // time, even while the source says idle.
    const bool user_idle = idle && now >= active_until;
    if (user_idle != told_idle) {
        told_idle = user_idle;
        s.user_idle = user_idle;
    }
    return s;
}

watch_plan::step watch_plan::idle_changed(bool now_idle, moment now) {
    idle = now_idle;
    // Only activity re-arms; idle again without it leaves armed false, so an ended saver does not
    // return within the same idle period.
    if (!now_idle) armed = true;
    return settle({}, now);
}

watch_plan::step watch_plan::inhibited_changed(std::string_view who, bool inhibited, moment now) {
    if (inhibited) {
        inhibitors.emplace(who);
    } else if (const auto held = inhibitors.find(who); held != inhibitors.end()) {
        inhibitors.erase(held);
        // The set counts a repeated start once, and an end of an unknown identity changes nothing;
        // only the last hold's end starts the wait.
        if (inhibitors.empty()) quiet_until = std::max(quiet_until, now + idle_time);
    }
    return settle({}, now);
}

watch_plan::step watch_plan::user_activity(moment now) {
    step s;
    if (running) end_for(s, "SimulateUserActivity", now);
    armed = true;
    quiet_until = std::max(quiet_until, now + idle_time);
    active_until = std::max(active_until, now + idle_time);
    return settle(std::move(s), now);
}

// An explicit request wins over the inhibits, as the user or a program of theirs asked for it;
// not over sleep or another user's session, where no one would see it.
watch_plan::step watch_plan::show_requested(bool show, moment now) {
    step s;
    if (show && !running && awake && foreground) {
        s.show = true;
        s.lines.push_back(shown_line("SetActive"));
        running = true;
        // Shown within this idle period; shown while the user is active, the next one still counts.
        if (idle) armed = false;
    } else if (!show && running) {
        end_for(s, "SetActive", now);
    }
    return settle(std::move(s), now);
}

watch_plan::step watch_plan::sleeping(bool asleep, moment now) {
    step s;
    // A report of the state already known changes nothing but still settles.
    if (asleep == !awake) return settle(std::move(s), now);
    awake = !asleep;
    if (asleep && running) end_for(s, "sleep", now);
    if (!asleep) {
        armed = true;
        quiet_until = std::max(quiet_until, now + idle_time);
    }
    return settle(std::move(s), now);
}

watch_plan::step watch_plan::session_active(bool active, moment now) {
    step s;
    if (active == foreground) return settle(std::move(s), now);
    foreground = active;
    if (!active && running) end_for(s, "session switched away", now);
    if (active) {
        armed = true;
        quiet_until = std::max(quiet_until, now + idle_time);
    }
    return settle(std::move(s), now);
}

watch_plan::step watch_plan::time_came(moment now) { return settle({}, now); }

watch_plan::step watch_plan::saver_ended(int status, moment now) {
    running = false;
    step s;
    // armed is left as it was, so a saver shown on the idle path waits for activity before it can
    // show again.
    s.lines.push_back(status == 0 ? ended_line("input")
                                  : ended_line("status " + std::to_string(status)) +
                                        "; it shows again after the next idle time");
    return settle(std::move(s), now);
}

// Every event settles what is due by its moment, so each moment named here is still to come.
std::optional<watch_plan::moment> watch_plan::next_moment() const {
    std::optional<moment> next;
    // quiet_until is a moment only while the saver could show; otherwise another event must come
    // first.
    if (could_show()) next = quiet_until;
    if (idle && !told_idle && (!next || active_until < *next)) next = active_until;
    return next;
}

}  // namespace idle
