#pragma once
// The message loop of the Linux backends that have windows (X11, Wayland): one queue, one quit
// message, one list of timers and one wait, kept as the platform keeps them; a backend gives it
// only what is its own, its connection as an event source and which of its windows take messages.
//  [~] emulated: the message queue (posting, peeking, the quit message, messages to windows that
//      are gone dropped) and the timers (they fire last, after every queued message and every
//      source's input, and a late one fires once, not once per period; setting a timer that
//      exists arms it again), all waited for with one poll() over the sources' descriptors;
//      a window's timers are held while the window is not shown, so a saver no one sees sleeps
//      in the wait, and are due at once when it is shown again;
//      translate_message, which has nothing to do (keys come translated)
//  [ ] none: sending and dispatching, which call a window's procedure, stay with the backend's
//      windows
#include <poll.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "platform/platform.h"

namespace posix {

// Something the loop waits on besides its timers, such as the connection to the window system
// (or, later, a D-Bus connection or an idle notification). It gives the loop its descriptor and
// how to read and flush it; the loop calls these on the loop's thread, in this order:
//   read            whenever the queue has run dry
//   nothing_queued  when no source queued anything in its read
//   before_wait     when neither a message nor a timer is due, just before the wait
//   after_wait      just after it
// A source may also name a moment by which it wants its read without input (wake_at): a call's
// timeout on its connection, or a deadline of its own; the wait ends by then.
class event_source {
public:
    virtual ~event_source() = default;
    // The descriptor the wait polls, and for what: input by default; a connection with output
    // still queued asks for POLLOUT too.
    virtual int descriptor() = 0;
    virtual short events() { return POLLIN; }
    // Handles what has come or is buffered, without waiting, queueing its messages.
    virtual void read() = 0;
    virtual void nothing_queued() {}
    // Sends what is buffered and readies the read that follows the wait.
    virtual void before_wait() {}
    // readable: the wait found the descriptor ready for what events() asked (or hung up).
    virtual void after_wait(bool /*readable*/) {}
    // Asked just before each wait, on the loop's clock; none by default.
    virtual std::optional<std::chrono::steady_clock::time_point> wake_at() { return std::nullopt; }
};

class event_loop {
public:
    using clock = std::chrono::steady_clock;

    // takes_messages: whether the window (never 0) takes messages now; messages for a window that
    // does not are dropped, when posted and again when their turn comes. shown: whether what the
    // window draws is seen now; its timers neither fire nor end a wait while it is not, and the
    // source whose input shows it again wakes the wait. now: the timers' clock.
    event_loop(bool (*takes_messages)(platform::window_handle), bool (*shown)(platform::window_handle),
               clock::time_point (*now)() = clock::now);

    // Sources are waited on in the order they were added; the loop does not own them.
    void add_source(event_source& source);
    void remove_source(event_source& source);

    // Queues a message as it is, for a source's read or a backend's own messages.
    void queue(const platform::message& m);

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
    void wait(int milliseconds);

    bool (*window_takes_messages)(platform::window_handle);
    bool (*window_shown)(platform::window_handle);
    clock::time_point (*clock_now)();
    std::deque<platform::message> messages;
    std::optional<std::int32_t> quit;
    std::vector<timer> timers;
    std::vector<event_source*> sources;
    std::vector<pollfd> watched;  // the wait's descriptors, kept to spare an allocation a wait
};

// Defined by the backend that links the loop, from its window records: whether the window takes
// messages now.
bool takes_messages(platform::window_handle window);
// Defined by the backend too: whether what the window draws is seen now.
bool shown(platform::window_handle window);

// The loop of the process, behind the seam's message and timer operations.
event_loop& main_loop();

}  // namespace posix
