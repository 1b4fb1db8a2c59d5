#pragma once
// The message loop of the Linux backends that have windows (X11, Wayland), a layer on the event
// loop (event_loop.h): one queue, one quit message and one list of timers, kept as the platform
// keeps them; a backend gives it only what is its own, its connection as a source of the event
// loop and which of its windows take messages and are seen.
//  [~] emulated: the message queue (posting, peeking, the quit message, messages to windows that
//      are gone dropped) and the timers (they fire last, after every queued message and every
//      source's input, and a late one fires once, not once per period; setting a timer that
//      exists arms it again), the due timer being the moment the event loop's wait ends by;
//      a window's timers are held while the window is not shown, so a saver no one sees sleeps
//      in the wait, and are due at once when it is shown again;
//      translate_message, which has nothing to do (keys come translated)
//  [ ] none: sending and dispatching, which call a window's procedure, stay with the backend's
//      windows
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/event_loop.h"

namespace posix_host {

class message_loop {
public:
    using clock = event_loop::clock;

    // sources: the loop whose sources bring the messages, and whose clock the timers run on.
    // takes_messages: whether the window (never 0) takes messages now; messages for a window that
    // does not are dropped, when posted and again when their turn comes. shown: whether what the
    // window draws is seen now; its timers neither fire nor end a wait while it is not, and the
    // source whose input shows it again wakes the wait.
    message_loop(event_loop& sources, bool (*takes_messages)(platform::window_handle),
                 bool (*shown)(platform::window_handle))
        : events(sources), window_takes_messages(takes_messages), window_shown(shown) {}

    // Queues a message as it is, for a source's read or a backend's own messages.
    void queue(const platform::message& m);
    // Called when the sources' reads have queued nothing, before the timers are looked at: X11
    // tries its input grabs again then.
    void when_nothing_queued(void (*task)()) { idle_task = task; }

    // The seam's operations of the same names (platform.h).
    bool get_message(platform::message& out);
    void post_message(platform::window_handle window, std::uint32_t number, platform::wparam w, platform::lparam l);
    bool peek_remove_message(platform::window_handle window, std::uint32_t first, std::uint32_t last);
    void post_quit_message(std::int32_t code);
    void set_timer(platform::window_handle window, std::uintptr_t id, std::uint32_t milliseconds);
    void kill_timer(platform::window_handle window, std::uintptr_t id);
    // Every timer of the window, as its destruction ends them.
    void kill_timers_of(platform::window_handle window);

private:
    struct timer {
        platform::window_handle window;
        std::uintptr_t id;
        std::chrono::milliseconds interval;
        clock::time_point due;
    };

    bool deliverable(const platform::message& m) const;
    timer* earliest_timer();

    event_loop& events;
    bool (*window_takes_messages)(platform::window_handle);
    bool (*window_shown)(platform::window_handle);
    void (*idle_task)() = nullptr;
    std::deque<platform::message> messages;
    std::optional<std::int32_t> quit;
    std::vector<timer> timers;
};

// Defined by the backend that links the message loop, from its window records: whether the
// window takes messages now.
bool takes_messages(platform::window_handle window);
// Defined by the backend too: whether what the window draws is seen now.
bool shown(platform::window_handle window);

// The message loop of the process, on main_loop(), behind the seam's message and timer operations.
message_loop& main_messages();

}  // namespace posix_host
