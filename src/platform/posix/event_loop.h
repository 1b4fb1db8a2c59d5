#pragma once
// The event loop of every Linux program: one wait, one poll() over the descriptors of its
// sources, until a source's descriptor is ready or a moment comes that a source or the caller
// named. It knows nothing of windows: the saver's message queue and timers are a layer on top
// (message_loop.h), which the backends with windows use; a program without windows (the idle
// watch, the Wayland supervisor) runs the loop itself (run, end). End signals and child processes
// are sources like any other (platform/linux/).
#include <poll.h>

#include <chrono>
#include <optional>
#include <vector>

namespace posix_host {

// Something the loop waits on: a connection to a server, a signal or a child's descriptor, or
// a source of wake-ups alone (descriptor -1, which poll() passes over). The loop calls these on
// its thread, in this order:
//   read         at every pass, before the loop decides whether to wait
//   before_wait  just before the wait
//   after_wait   just after it
// A source may name a moment by which it wants its read without input (wake_at): a call's
// timeout on its connection, or a deadline of its own; the wait ends by then.
class event_source {
public:
    virtual ~event_source() = default;
    // The descriptor the wait polls, and for what: input by default; a connection with output
    // still queued asks for POLLOUT too.
    virtual int descriptor() = 0;
    virtual short events() { return POLLIN; }
    // Handles what has come or is buffered, without waiting.
    virtual void read() = 0;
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

    // read_clock: the clock of the moments, the caller's and the sources'.
    explicit event_loop(clock::time_point (*read_clock)() = clock::now) : clock_now(read_clock) {}

    // Sources are read and waited on in the order they were added; the loop does not own them.
    // A source may be added or removed at any time, by a read too (a child that has ended takes
    // itself out): the others are read in that pass all the same.
    void add_source(event_source& source);
    void remove_source(event_source& source);

    // One pass of reads, then one wait, for the layer on top: it reads, looks at what the reads
    // brought, and waits until a source's descriptor is ready, a source's moment, or until
    // (no limit: forever), whichever comes first.
    void read_sources();
    void wait(std::optional<clock::time_point> until);
    clock::time_point now() const { return clock_now(); }

    // For a program without windows: reads and waits until a source's read (or a handler it
    // calls) ends the loop, and returns the code it ended with.
    int run();
    void end(int code) { ended = code; }

private:
    clock::time_point (*clock_now)();
    std::vector<event_source*> sources;  // a removed one is null until the pass has ended
    int passes = 0;                      // reads or waits in progress
    std::optional<int> ended;
    std::vector<pollfd> watched;  // the wait's descriptors, kept to spare an allocation a wait
};

// The loop of the process: the backends' connections and the programs' sources are its sources.
event_loop& main_loop();

}  // namespace posix_host
