// The message loop of the X11 and Wayland backends on the event loop, without a window system:
// its queue, its timers and its wait, against what the platform's rules give, worked out by hand. A clock that
// moves only when a test moves it makes the timers' arithmetic exact; the waits run on the real
// clock, and their checks are bounds that load cannot break.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/posix/message_loop.h"

namespace {

using namespace std::chrono_literals;
using steady = posix_host::event_loop::clock;

// How often the loop said that the sources' reads queued nothing.
int quiet_passes = 0;
void count_quiet_pass() { ++quiet_passes; }

// Every window of the tests takes messages, but those that are gone, and is shown, but those
// that are hidden.
std::set<platform::window_handle> gone;
bool taking(platform::window_handle window) { return gone.count(window) == 0; }
std::set<platform::window_handle> hidden;
bool showing(platform::window_handle window) { return hidden.count(window) == 0; }

steady::time_point fake_time;
steady::time_point fake_now() { return fake_time; }

constexpr platform::window_handle saver = 5;
constexpr platform::window_handle other = 6;

bool same(const platform::message& a, const platform::message& b) {
    return a.window == b.window && a.number == b.number && a.w == b.w && a.l == b.l;
}

class message_loop : public testing::Test {
protected:
    void SetUp() override {
        gone.clear();
        hidden.clear();
        fake_time = steady::time_point{} + 1h;
    }

    // The next message, which must be there without a wait: the clock stands still.
    platform::message next() {
        platform::message m{};
        EXPECT_TRUE(loop.get_message(m));
        return m;
    }

    bool timer_due(platform::window_handle window = 0) {
        return loop.peek_remove_message(window, msg::WM_TIMER, msg::WM_TIMER);
    }

    posix_host::event_loop events{fake_now};
    posix_host::message_loop loop{events, taking, showing};
};

TEST_F(message_loop, messages_come_in_the_order_they_were_posted_and_the_quit_message_after_them) {
    loop.post_message(saver, msg::WM_APP, 1, 10);
    loop.post_quit_message(7);
    loop.post_message(other, msg::WM_APP + 1, 2, 20);
    loop.post_message(0, msg::WM_APP + 2, 3, 30);
    EXPECT_TRUE(same(next(), {saver, msg::WM_APP, 1, 10}));
    EXPECT_TRUE(same(next(), {other, msg::WM_APP + 1, 2, 20}));
    EXPECT_TRUE(same(next(), {0, msg::WM_APP + 2, 3, 30}));
    platform::message quit{};
    EXPECT_FALSE(loop.get_message(quit));
    EXPECT_EQ(quit.number, msg::WM_QUIT);
    EXPECT_EQ(platform::quit_code(quit), 7);
    // The quit message comes once; the loop goes on after it.
    loop.post_message(saver, msg::WM_APP, 4, 40);
    EXPECT_TRUE(same(next(), {saver, msg::WM_APP, 4, 40}));
}

TEST_F(message_loop, a_negative_quit_code_comes_back_as_it_was_given) {
    loop.post_quit_message(-1);
    platform::message quit{};
    EXPECT_FALSE(loop.get_message(quit));
    EXPECT_EQ(platform::quit_code(quit), -1);
}

TEST_F(message_loop, messages_for_a_window_that_is_gone_are_dropped_when_posted_and_when_their_turn_comes) {
    loop.post_message(saver, msg::WM_APP, 1, 0);  // queued while the window lives
    gone.insert(saver);
    loop.post_message(saver, msg::WM_APP, 2, 0);  // refused at once
    loop.post_message(other, msg::WM_APP, 3, 0);
    loop.queue({saver, msg::WM_APP, 4, 0});  // a source's message, queued as it is
    loop.post_quit_message(0);
    EXPECT_TRUE(same(next(), {other, msg::WM_APP, 3, 0}));
    platform::message quit{};
    EXPECT_FALSE(loop.get_message(quit));
    EXPECT_EQ(quit.number, msg::WM_QUIT);
}

TEST_F(message_loop, timers_fire_after_the_queued_messages_in_the_order_they_fall_due) {
    loop.set_timer(saver, 1, 30);  // due at 30 ms
    loop.set_timer(saver, 2, 10);  // at 10
    loop.set_timer(other, 1, 20);  // at 20
    fake_time += 35ms;
    loop.post_message(saver, msg::WM_APP, 0, 0);
    EXPECT_TRUE(same(next(), {saver, msg::WM_APP, 0, 0}));
    EXPECT_TRUE(same(next(), {saver, msg::WM_TIMER, 2, 0}));
    EXPECT_TRUE(same(next(), {other, msg::WM_TIMER, 1, 0}));
    EXPECT_TRUE(same(next(), {saver, msg::WM_TIMER, 1, 0}));
    // Each is due again a whole period after it fired, at 35 ms: the next at 45.
    EXPECT_FALSE(timer_due());
    fake_time += 9ms;
    EXPECT_FALSE(timer_due());
    fake_time += 1ms;
    EXPECT_TRUE(same(next(), {saver, msg::WM_TIMER, 2, 0}));
    EXPECT_FALSE(timer_due());
}

TEST_F(message_loop, a_late_timer_fires_once_not_once_for_each_period_missed) {
    loop.set_timer(saver, 1, 10);
    fake_time += 55ms;  // five periods and a half
    EXPECT_TRUE(same(next(), {saver, msg::WM_TIMER, 1, 0}));
    EXPECT_FALSE(timer_due());
    fake_time += 9ms;
    EXPECT_FALSE(timer_due());
    fake_time += 1ms;
    EXPECT_TRUE(timer_due());
}

TEST_F(message_loop, setting_a_timer_that_exists_arms_it_again_with_the_new_period) {
    loop.set_timer(saver, 1, 10);
    fake_time += 8ms;
    loop.set_timer(saver, 1, 20);  // now due at 28 ms, not at 10
    fake_time += 2ms;
    EXPECT_FALSE(timer_due());
    fake_time += 17ms;
    EXPECT_FALSE(timer_due());
    fake_time += 1ms;
    EXPECT_TRUE(same(next(), {saver, msg::WM_TIMER, 1, 0}));
    // One timer, not two of the same id.
    EXPECT_FALSE(timer_due());
}

TEST_F(message_loop, peek_removes_the_first_message_of_the_window_and_range_then_a_due_timer) {
    loop.post_message(saver, msg::WM_MOUSEMOVE, 0, 1);
    loop.post_message(other, msg::WM_KEYDOWN, 0, 2);
    loop.post_message(saver, msg::WM_KEYDOWN, 0, 3);
    loop.post_message(saver, msg::WM_KEYDOWN, 0, 4);
    EXPECT_TRUE(loop.peek_remove_message(saver, msg::WM_KEYDOWN, msg::WM_KEYDOWN));  // takes the 3
    EXPECT_FALSE(loop.peek_remove_message(7, msg::WM_KEYDOWN, msg::WM_KEYDOWN));
    EXPECT_TRUE(loop.peek_remove_message(0, msg::WM_KEYDOWN, msg::WM_KEYDOWN));  // the 2
    EXPECT_FALSE(loop.peek_remove_message(saver, msg::WM_LBUTTONDOWN, msg::WM_MBUTTONDOWN));

    loop.set_timer(saver, 1, 10);
    EXPECT_FALSE(timer_due(saver));  // not yet due
    fake_time += 10ms;
    EXPECT_FALSE(loop.peek_remove_message(saver, msg::WM_KEYDOWN + 1, msg::WM_TIMER - 1));
    EXPECT_FALSE(timer_due(other));
    EXPECT_TRUE(timer_due(saver));
    EXPECT_FALSE(timer_due(saver));  // a peeked timer is due a period later, as one delivered
    fake_time += 10ms;
    EXPECT_TRUE(loop.peek_remove_message(0, msg::WM_KEYDOWN, msg::WM_TIMER));  // the 4 first
    EXPECT_TRUE(loop.peek_remove_message(0, msg::WM_KEYDOWN, msg::WM_TIMER));  // then the timer

    EXPECT_TRUE(same(next(), {saver, msg::WM_MOUSEMOVE, 0, 1}));
    EXPECT_FALSE(timer_due());
}

TEST_F(message_loop, killing_a_timer_or_every_timer_of_a_window_leaves_the_others) {
    loop.set_timer(saver, 1, 10);
    loop.set_timer(saver, 2, 10);
    loop.set_timer(other, 1, 10);
    loop.set_timer(other, 2, 10);
    loop.kill_timers_of(saver);
    loop.kill_timer(other, 2);
    fake_time += 10ms;
    EXPECT_TRUE(same(next(), {other, msg::WM_TIMER, 1, 0}));
    EXPECT_FALSE(timer_due());
}

TEST_F(message_loop, a_hidden_window_s_timer_is_held_and_due_at_once_when_it_is_shown_again) {
    loop.set_timer(saver, 1, 10);
    loop.set_timer(other, 1, 25);
    hidden.insert(saver);
    fake_time += 30ms;
    EXPECT_FALSE(timer_due(saver));  // held from peeking too
    EXPECT_TRUE(same(next(), {other, msg::WM_TIMER, 1, 0}));
    EXPECT_FALSE(timer_due());
    fake_time += 40ms;  // four periods of the held timer, none of them fired
    hidden.erase(saver);
    EXPECT_TRUE(same(next(), {saver, msg::WM_TIMER, 1, 0}));
    // Once, as a late timer, then a period after it fired.
    EXPECT_FALSE(timer_due(saver));
    fake_time += 10ms;
    EXPECT_TRUE(timer_due(saver));
}

// A source whose read queues the given messages, one at each read, and counts the loop's calls.
class scripted_source final : public posix_host::event_source {
public:
    scripted_source(posix_host::message_loop& target, std::vector<platform::message> script)
        : loop(target), messages(std::move(script)) {}
    int descriptor() override { return -1; }
    void read() override {
        ++reads;
        if (reads <= messages.size()) loop.queue(messages[reads - 1]);
    }

    posix_host::message_loop& loop;
    std::vector<platform::message> messages;
    std::size_t reads = 0;
};

TEST_F(message_loop, a_source_is_read_before_the_timers_are_looked_at) {
    scripted_source source(loop, {{saver, msg::WM_KEYDOWN, 38, 0}});
    events.add_source(source);
    quiet_passes = 0;
    loop.when_nothing_queued(count_quiet_pass);
    loop.set_timer(saver, 1, 10);
    fake_time += 10ms;
    EXPECT_TRUE(same(next(), {saver, msg::WM_KEYDOWN, 38, 0}));
    EXPECT_EQ(quiet_passes, 0);
    EXPECT_TRUE(same(next(), {saver, msg::WM_TIMER, 1, 0}));
    EXPECT_EQ(source.reads, 2u);
    EXPECT_EQ(quiet_passes, 1);  // told when the read brought nothing
    events.remove_source(source);
}

// A source whose read ends the saver's window, as SIGTERM does: the destruction posts the quit
// message from inside the read, with nothing queued.
class ending_source final : public posix_host::event_source {
public:
    explicit ending_source(posix_host::message_loop& target) : loop(target) {}
    int descriptor() override { return -1; }
    void read() override { loop.post_quit_message(0); }
    posix_host::message_loop& loop;
};

TEST_F(message_loop, a_quit_message_posted_by_a_source_s_read_ends_the_loop_without_a_wait) {
    ending_source source(loop);
    events.add_source(source);
    // A due timer, which would come instead of the quit message were it missed.
    loop.set_timer(saver, 1, 10);
    fake_time += 10ms;
    platform::message m{};
    EXPECT_FALSE(loop.get_message(m));
    EXPECT_TRUE(same(m, {0, msg::WM_QUIT, 0, 0}));
    events.remove_source(source);
}

// The waits, on the real clock.
class message_loop_wait : public testing::Test {
protected:
    void SetUp() override {
        gone.clear();
        hidden.clear();
    }

    posix_host::event_loop events;
    posix_host::message_loop loop{events, taking, showing};
};

// A pipe's reading end: each byte written becomes a WM_APP whose wparam is the byte.
class pipe_source final : public posix_host::event_source {
public:
    explicit pipe_source(posix_host::message_loop& target) : loop(target) { EXPECT_EQ(pipe2(ends, O_NONBLOCK), 0); }
    pipe_source(const pipe_source&) = delete;
    pipe_source& operator=(const pipe_source&) = delete;
    ~pipe_source() override {
        close(ends[0]);
        close(ends[1]);
    }
    int descriptor() override { return ends[0]; }
    void read() override {
        unsigned char byte = 0;
        while (::read(ends[0], &byte, 1) == 1) loop.queue({0, msg::WM_APP, byte, 0});
    }
    void before_wait() override { ++waits; }
    void after_wait(bool readable) override { woken_readable = woken_readable || readable; }

    posix_host::message_loop& loop;
    int ends[2] = {-1, -1};
    int waits = 0;
    bool woken_readable = false;
};

TEST_F(message_loop_wait, a_registered_descriptor_wakes_the_wait_before_a_far_timer) {
    pipe_source source(loop);
    events.add_source(source);
    // Should the wake fail, the timer ends the wait and the test fails rather than hangs.
    loop.set_timer(saver, 1, 20000);
    const steady::time_point start = steady::now();
    std::thread writer([&source] {
        std::this_thread::sleep_for(50ms);
        const unsigned char byte = 'x';
        EXPECT_EQ(write(source.ends[1], &byte, 1), 1);
    });
    platform::message m{};
    EXPECT_TRUE(loop.get_message(m));
    writer.join();
    EXPECT_TRUE(same(m, {0, msg::WM_APP, 'x', 0}));
    EXPECT_LT(steady::now() - start, 10s);
    EXPECT_GE(source.waits, 1);
    EXPECT_TRUE(source.woken_readable);
    events.remove_source(source);
}

// A source with no descriptor that wants its read at a moment of its own, as a D-Bus call's
// timeout does: its read queues a message once that moment has come.
class deadline_source final : public posix_host::event_source {
public:
    deadline_source(posix_host::message_loop& target, steady::time_point when) : loop(target), due(when) {}
    int descriptor() override { return -1; }
    void read() override {
        if (!done && steady::now() >= due) {
            done = true;
            loop.queue({0, msg::WM_APP, 'd', 0});
        }
    }
    std::optional<steady::time_point> wake_at() override {
        if (done) return std::nullopt;
        return due;
    }

    posix_host::message_loop& loop;
    steady::time_point due;
    bool done = false;
};

TEST_F(message_loop_wait, a_source_s_own_moment_ends_the_wait_before_a_far_timer) {
    const steady::time_point start = steady::now();
    deadline_source source(loop, start + 50ms);
    events.add_source(source);
    // Should the moment be missed, the timer ends the wait and the test fails rather than hangs.
    loop.set_timer(saver, 1, 20000);
    platform::message m{};
    EXPECT_TRUE(loop.get_message(m));
    EXPECT_TRUE(same(m, {0, msg::WM_APP, 'd', 0}));
    EXPECT_GE(steady::now() - start, 50ms);
    EXPECT_LT(steady::now() - start, 10s);
    events.remove_source(source);
}

// A pipe's writing end with room in it, as a D-Bus connection with a message still queued: it
// asks for POLLOUT alone, and its read queues a message once a wait found it writable.
class output_source final : public posix_host::event_source {
public:
    explicit output_source(posix_host::message_loop& target) : loop(target) { EXPECT_EQ(pipe2(ends, O_NONBLOCK), 0); }
    output_source(const output_source&) = delete;
    output_source& operator=(const output_source&) = delete;
    ~output_source() override {
        close(ends[0]);
        close(ends[1]);
    }
    int descriptor() override { return ends[1]; }
    short events() override { return POLLOUT; }
    void read() override {
        if (writable) loop.queue({0, msg::WM_APP, 'w', 0});
        writable = false;
    }
    void after_wait(bool ready) override { writable = ready; }

    posix_host::message_loop& loop;
    int ends[2] = {-1, -1};
    bool writable = false;
};

// A wait for input alone would never end on the writing end of a pipe that no one reads: the
// far timer would, and the test fails rather than hangs.
TEST_F(message_loop_wait, a_source_that_asks_for_output_is_woken_when_its_descriptor_is_writable) {
    output_source source(loop);
    events.add_source(source);
    loop.set_timer(saver, 1, 20000);
    platform::message m{};
    EXPECT_TRUE(loop.get_message(m));
    EXPECT_TRUE(same(m, {0, msg::WM_APP, 'w', 0}));
    events.remove_source(source);
}

// A pipe's reading end whose input shows the saver, as a compositor's frame callback does.
class showing_source final : public posix_host::event_source {
public:
    showing_source() { EXPECT_EQ(pipe2(ends, O_NONBLOCK), 0); }
    showing_source(const showing_source&) = delete;
    showing_source& operator=(const showing_source&) = delete;
    ~showing_source() override {
        close(ends[0]);
        close(ends[1]);
    }
    int descriptor() override { return ends[0]; }
    void read() override {
        unsigned char byte = 0;
        while (::read(ends[0], &byte, 1) == 1) hidden.erase(saver);
    }

    int ends[2] = {-1, -1};
};

// The held timer would have fired 10 ms in, while the saver was hidden; the far timer ends the
// wait should nothing wake it, so that the test fails rather than hangs.
TEST_F(message_loop_wait, a_held_timer_does_not_end_the_wait_and_the_input_that_shows_its_window_does) {
    hidden = {saver};
    showing_source source;
    events.add_source(source);
    loop.set_timer(saver, 1, 10);
    loop.set_timer(other, 1, 20000);
    std::thread writer([&source] {
        std::this_thread::sleep_for(100ms);
        const unsigned char byte = 's';
        EXPECT_EQ(write(source.ends[1], &byte, 1), 1);
    });
    platform::message m{};
    EXPECT_TRUE(loop.get_message(m));
    writer.join();
    EXPECT_TRUE(same(m, {saver, msg::WM_TIMER, 1, 0}));
    EXPECT_EQ(hidden.count(saver), 0u);
    events.remove_source(source);
}

// Through the seam, on the process's loop with no source: get_message waits for the timers
// alone, as the X11 and Wayland backends do before they connect. Each tick is due a whole period
// after the one before was delivered, so n ticks take at least n periods from the call that set
// the timer. Load can only make them later: a lower bound that cannot fail on a busy machine.
TEST_F(message_loop_wait, without_a_source_ticks_come_a_whole_period_apart) {
    constexpr platform::window_handle window = 7;
    constexpr int ticks = 5;
    const steady::time_point set = steady::now();
    platform::set_timer(window, 1, 50);
    for (int tick = 0; tick < ticks; ++tick) {
        platform::message m{};
        ASSERT_TRUE(platform::get_message(m));
        EXPECT_EQ(m.window, window);
        EXPECT_EQ(m.number, msg::WM_TIMER);
        EXPECT_EQ(m.w, 1u);
    }
    EXPECT_GE(steady::now() - set, ticks * 50ms);
    platform::kill_timer(window, 1);
}

}  // namespace

namespace posix_host {

// The process's loop asks the backend; in this test every window takes messages but those gone,
// and is shown but those hidden.
bool takes_messages(platform::window_handle window) { return taking(window); }
bool shown(platform::window_handle window) { return showing(window); }

}  // namespace posix_host
