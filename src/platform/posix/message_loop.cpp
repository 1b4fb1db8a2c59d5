// The message loop of the X11 and Wayland backends (message_loop.h).
//  [~] emulated: the queue, posting, peeking and the quit message; the timers, which fire last and
//      once however late, and are held while their window is not shown
//  [ ] none: translate_message has nothing to do
#include "platform/posix/message_loop.h"

#include <algorithm>

#include "platform/messages.h"

namespace posix_host {

void message_loop::queue(const platform::message& m) { messages.push_back(m); }

// Messages for a window that is gone are dropped, as the platform drops them.
bool message_loop::deliverable(const platform::message& m) const {
    return m.window == 0 || window_takes_messages(m.window);
}

// Of the timers not held; a held one keeps its time, so that it is due at once when shown again.
message_loop::timer* message_loop::earliest_timer() {
    timer* earliest = nullptr;
    for (timer& t : timers) {
        if (window_shown(t.window) && (earliest == nullptr || t.due < earliest->due)) earliest = &t;
    }
    return earliest;
}

bool message_loop::get_message(platform::message& out) {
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
        events.read_sources();
        // A read may end a window, whose destruction posts the quit message.
        if (!messages.empty() || quit) continue;
        if (idle_task != nullptr) idle_task();
        // Timers come last, as on the platform, and a late one fires once, not once per period.
        const clock::time_point now = events.now();
        timer* next = earliest_timer();
        if (next != nullptr && next->due <= now) {
            next->due = now + next->interval;
            out = {next->window, msg::WM_TIMER, next->id, 0};
            return true;
        }
        events.wait(next != nullptr ? std::optional(next->due) : std::nullopt);
    }
}

// Only the backend's own windows have a queue here; what is meant for others is dropped.
void message_loop::post_message(platform::window_handle window, std::uint32_t number, platform::wparam w,
                                platform::lparam l) {
    if (window == 0 || window_takes_messages(window)) messages.push_back({window, number, w, l});
}

bool message_loop::peek_remove_message(platform::window_handle window, std::uint32_t first, std::uint32_t last) {
    const auto match = std::find_if(messages.begin(), messages.end(), [&](const platform::message& m) {
        return (window == 0 || m.window == window) && m.number >= first && m.number <= last;
    });
    if (match != messages.end()) {
        messages.erase(match);
        return true;
    }
    if (msg::WM_TIMER < first || msg::WM_TIMER > last) return false;
    const clock::time_point now = events.now();
    for (timer& t : timers) {
        if ((window == 0 || t.window == window) && t.due <= now && window_shown(t.window)) {
            t.due = now + t.interval;
            return true;
        }
    }
    return false;
}

void message_loop::post_quit_message(std::int32_t code) { quit = code; }

void message_loop::set_timer(platform::window_handle window, std::uintptr_t id, std::uint32_t milliseconds) {
    const std::chrono::milliseconds interval(milliseconds);
    for (timer& t : timers) {
        if (t.window == window && t.id == id) {
            t.interval = interval;
            t.due = events.now() + interval;
            return;
        }
    }
    timers.push_back({window, id, interval, events.now() + interval});
}

void message_loop::kill_timer(platform::window_handle window, std::uintptr_t id) {
    std::erase_if(timers, [&](const timer& t) { return t.window == window && t.id == id; });
}

void message_loop::kill_timers_of(platform::window_handle window) {
    std::erase_if(timers, [window](const timer& t) { return t.window == window; });
}

message_loop& main_messages() {
    static message_loop loop(main_loop(), takes_messages, shown);
    return loop;
}

}  // namespace posix_host

namespace platform {

bool get_message(message& out) { return posix_host::main_messages().get_message(out); }

// Keys come translated: the sources queue the saver's messages themselves.
void translate_message(const message&) {}

void post_message(window_handle window, std::uint32_t number, wparam w, lparam l) {
    posix_host::main_messages().post_message(window, number, w, l);
}

bool peek_remove_message(window_handle window, std::uint32_t first, std::uint32_t last) {
    return posix_host::main_messages().peek_remove_message(window, first, last);
}

void post_quit_message(std::int32_t code) { posix_host::main_messages().post_quit_message(code); }

void set_timer(window_handle window, std::uintptr_t id, std::uint32_t milliseconds) {
    posix_host::main_messages().set_timer(window, id, milliseconds);
}

void kill_timer(window_handle window, std::uintptr_t id) { posix_host::main_messages().kill_timer(window, id); }

}  // namespace platform
