// The message loop of the X11 and Wayland backends (event_loop.h).
//  [~] emulated: the queue, posting, peeking and the quit message; the timers, which fire last and
//      once however late, and are held while their window is not shown; the wait, one poll() over
//      the registered sources' descriptors, or over none, for the timers alone, while no source is
//      registered
//  [ ] none: translate_message has nothing to do
#include "platform/posix/event_loop.h"

#include <algorithm>

#include "platform/messages.h"

namespace posix {

event_loop::event_loop(bool (*takes_messages)(platform::window_handle), bool (*shown)(platform::window_handle),
                       clock::time_point (*now)())
    : window_takes_messages(takes_messages), window_shown(shown), clock_now(now) {}

void event_loop::add_source(event_source& source) { sources.push_back(&source); }

void event_loop::remove_source(event_source& source) { std::erase(sources, &source); }

void event_loop::queue(const platform::message& m) { messages.push_back(m); }

// Messages for a window that is gone are dropped, as the platform drops them.
bool event_loop::deliverable(const platform::message& m) const {
    return m.window == 0 || window_takes_messages(m.window);
}

// Of the timers not held; a held one keeps its time, so that it is due at once when shown again.
event_loop::timer* event_loop::earliest_timer() {
    timer* earliest = nullptr;
    for (timer& t : timers) {
        if (window_shown(t.window) && (earliest == nullptr || t.due < earliest->due)) earliest = &t;
    }
    return earliest;
}

bool event_loop::get_message(platform::message& out) {
    for (;;) {
        while (!messages.empty()) {
            out = messages.front();
            messages.pop_front();
            if (deliverable(out)) return true;
        }
        if (quit) {
            out = {0, msg::WM_QUIT, static_cast<platform::wparam>(static_cast<std::intptr_t>(*quit)), 0};
            quit.reset();
            return false;
        }
        if (!sources.empty()) {
            for (std::size_t i = 0; i < sources.size(); ++i) sources[i]->read();
            // A read may end a window, whose destruction posts the quit message.
            if (!messages.empty() || quit) continue;
            for (std::size_t i = 0; i < sources.size(); ++i) sources[i]->nothing_queued();
        }
        // Timers come last, as on the platform, and a late one fires once, not once per period.
        const clock::time_point now = clock_now();
        timer* next = earliest_timer();
        if (next != nullptr && next->due <= now) {
            next->due = now + next->interval;
            out = {next->window, msg::WM_TIMER, next->id, 0};
            return true;
        }
        std::optional<clock::time_point> until;
        if (next != nullptr) until = next->due;
        for (event_source* source : sources) {
            if (const std::optional<clock::time_point> wake = source->wake_at(); wake && (!until || *wake < *until))
                until = wake;
        }
        wait(!until ? -1
                    : static_cast<int>(std::max<std::chrono::milliseconds::rep>(
                          0, std::chrono::ceil<std::chrono::milliseconds>(*until - now).count())));
    }
}

// Until a source's descriptor has something or the time is up (-1: no time limit).
void event_loop::wait(int milliseconds) {
    for (std::size_t i = 0; i < sources.size(); ++i) sources[i]->before_wait();
    watched.clear();
    for (std::size_t i = 0; i < sources.size(); ++i)
        watched.push_back({sources[i]->descriptor(), sources[i]->events(), 0});
    const int ready = poll(watched.data(), watched.size(), milliseconds);
    for (std::size_t i = 0; i < sources.size(); ++i) sources[i]->after_wait(ready > 0 && watched[i].revents != 0);
}

// Only the backend's own windows have a queue here; what is meant for others is dropped.
void event_loop::post_message(platform::window_handle window, std::uint32_t number, platform::wparam w,
                              platform::lparam l) {
    if (window == 0 || window_takes_messages(window)) messages.push_back({window, number, w, l});
}

bool event_loop::peek_remove_message(platform::window_handle window, std::uint32_t first, std::uint32_t last) {
    const auto match = std::find_if(messages.begin(), messages.end(), [&](const platform::message& m) {
        return (window == 0 || m.window == window) && m.number >= first && m.number <= last;
    });
    if (match != messages.end()) {
        messages.erase(match);
        return true;
    }
    if (msg::WM_TIMER < first || msg::WM_TIMER > last) return false;
    const clock::time_point now = clock_now();
    for (timer& t : timers) {
        if ((window == 0 || t.window == window) && t.due <= now && window_shown(t.window)) {
            t.due = now + t.interval;
            return true;
        }
    }
    return false;
}

void event_loop::post_quit_message(std::int32_t code) { quit = code; }

void event_loop::set_timer(platform::window_handle window, std::uintptr_t id, std::uint32_t milliseconds) {
    const std::chrono::milliseconds interval(milliseconds);
    for (timer& t : timers) {
        if (t.window == window && t.id == id) {
            t.interval = interval;
            t.due = clock_now() + interval;
            return;
        }
    }
    timers.push_back({window, id, interval, clock_now() + interval});
}

void event_loop::kill_timer(platform::window_handle window, std::uintptr_t id) {
    std::erase_if(timers, [&](const timer& t) { return t.window == window && t.id == id; });
}

void event_loop::kill_timers_of(platform::window_handle window) {
    std::erase_if(timers, [window](const timer& t) { return t.window == window; });
}

event_loop& main_loop() {
    static event_loop loop(takes_messages, shown);
    return loop;
}

}  // namespace posix

namespace platform {

bool get_message(message& out) { return posix::main_loop().get_message(out); }

// Keys come translated: the sources queue the saver's messages themselves.
void translate_message(const message&) {}

void post_message(window_handle window, std::uint32_t number, wparam w, lparam l) {
    posix::main_loop().post_message(window, number, w, l);
}

bool peek_remove_message(window_handle window, std::uint32_t first, std::uint32_t last) {
    return posix::main_loop().peek_remove_message(window, first, last);
}

void post_quit_message(std::int32_t code) { posix::main_loop().post_quit_message(code); }

void set_timer(window_handle window, std::uintptr_t id, std::uint32_t milliseconds) {
    posix::main_loop().set_timer(window, id, milliseconds);
}

void kill_timer(window_handle window, std::uintptr_t id) { posix::main_loop().kill_timer(window, id); }

}  // namespace platform
