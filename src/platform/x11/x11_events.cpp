// The X11 backend's message queue and timers. X queues only the server's events and keeps no
// timers, so the saver's messages and timers are kept here, and get_message waits for whichever
// comes first, an X event or a timer, with one poll on the connection.
//  [~] emulated: the queue, posting, sending, peeking and the quit message; the timers, which
//      fire last and once however late; X events become the saver's messages
//      (event_translation), queued for every window of the saver that is still alive
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/x11/event_translation.h"
#include "platform/x11/x11_state.h"

namespace {

using x11::display;
using x11::life;
using x11::record_of;
using x11::window_record;
using x11::windows;
using steady = std::chrono::steady_clock;

struct timer {
    platform::window_handle window;
    std::uintptr_t id;
    std::chrono::milliseconds interval;
    steady::time_point due;
};

std::deque<platform::message> queue;
std::optional<std::int32_t> quit;
std::vector<timer> timers;

void read_events() {
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        for (auto& [window, record] : windows) {
            if (record.state != life::alive) continue;
            const x11::event_context context{window, record.parent, x11::protocols_atom, x11::delete_window_atom};
            for (const platform::message& m : x11::translate_event(event, context)) {
                if (m.number == msg::WM_DESTROY) record.state = life::ending;
                queue.push_back(m);
            }
        }
    }
}

// Messages for a window that is gone are dropped, as the platform drops them.
bool deliverable(const platform::message& m) {
    const window_record* record = record_of(m.window);
    return m.window == 0 || (record != nullptr && record->state != life::gone);
}

timer* earliest_timer() {
    const auto it = std::min_element(timers.begin(), timers.end(),
                                     [](const timer& a, const timer& b) { return a.due < b.due; });
    return it == timers.end() ? nullptr : &*it;
}

}  // namespace

namespace x11 {

void kill_timers_of(Window window) {
    std::erase_if(timers, [window](const timer& t) { return t.window == window; });
}

}  // namespace x11

namespace platform {

bool get_message(message& out) {
    for (;;) {
        while (!queue.empty()) {
            out = queue.front();
            queue.pop_front();
            if (deliverable(out)) return true;
        }
        if (quit) {
            out = {0, msg::WM_QUIT, static_cast<wparam>(static_cast<std::intptr_t>(*quit)), 0};
            quit.reset();
            return false;
        }
        if (display != nullptr) {
            read_events();
            if (!queue.empty()) continue;
            for (auto& [window, record] : windows) {
                if (record.full_screen) x11::grab_input(window, record);
            }
        }
        // Timers come last, as on the platform, and a late one fires once, not once per period.
        const steady::time_point now = steady::now();
        timer* next = earliest_timer();
        if (next != nullptr && next->due <= now) {
            next->due = now + next->interval;
            out = {next->window, msg::WM_TIMER, next->id, 0};
            return true;
        }
        if (display != nullptr) XFlush(display);
        pollfd connection{display != nullptr ? ConnectionNumber(display) : -1, POLLIN, 0};
        const int wait = next == nullptr
                             ? -1
                             : static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(next->due - now).count());
        poll(&connection, 1, wait);
    }
}

void translate_message(const message&) {}

lresult dispatch_message(const message& m) {
    window_record* record = record_of(m.window);
    if (record == nullptr || record->state == life::gone) return 0;
    const lresult result = record->procedure(m.window, m.number, m.w, m.l);
    if (m.number == msg::WM_NCDESTROY) x11::finish_destruction(static_cast<Window>(m.window), *record);
    return result;
}

// Only the saver's own windows have a queue here; what is meant for others is dropped.
void post_message(window_handle window, std::uint32_t number, wparam w, lparam l) {
    const window_record* record = record_of(window);
    if (window == 0 || (record != nullptr && record->state != life::gone)) queue.push_back({window, number, w, l});
}

lresult send_message(window_handle window, std::uint32_t number, wparam w, lparam l) {
    const window_record* record = record_of(window);
    if (record == nullptr || record->state == life::gone) return 0;
    return record->procedure(window, number, w, l);
}

bool peek_remove_message(window_handle window, std::uint32_t first, std::uint32_t last) {
    const auto match = std::find_if(queue.begin(), queue.end(), [&](const message& m) {
        return (window == 0 || m.window == window) && m.number >= first && m.number <= last;
    });
    if (match != queue.end()) {
        queue.erase(match);
        return true;
    }
    if (msg::WM_TIMER < first || msg::WM_TIMER > last) return false;
    const steady::time_point now = steady::now();
    for (timer& t : timers) {
        if ((window == 0 || t.window == window) && t.due <= now) {
            t.due = now + t.interval;
            return true;
        }
    }
    return false;
}

void post_quit_message(std::int32_t code) { quit = code; }

void set_timer(window_handle window, std::uintptr_t id, std::uint32_t milliseconds) {
    const std::chrono::milliseconds interval(milliseconds);
    for (timer& t : timers) {
        if (t.window == window && t.id == id) {
            t.interval = interval;
            t.due = steady::now() + interval;
            return;
        }
    }
    timers.push_back({window, id, interval, steady::now() + interval});
}

void kill_timer(window_handle window, std::uintptr_t id) {
    std::erase_if(timers, [&](const timer& t) { return t.window == window && t.id == id; });
}

}  // namespace platform
