// The event loop alone, as a program without windows runs it: its passes of reads, its end, and
// sources that come and go in the middle of a pass.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "platform/posix/event_loop.h"
#include "support/far_end.h"

namespace {

// A source without a descriptor whose read does what the test says, and counts the reads.
class doing_source final : public posix_host::event_source {
public:
    explicit doing_source(std::function<void()> act = [] {}) : action(std::move(act)) {}
    int descriptor() override { return -1; }
    void read() override {
        ++reads;
        action();
    }

    std::function<void()> action;
    int reads = 0;
};

// What the loop ends with when it misses the end a test waits for.
constexpr int missed = 99;

TEST(event_loop, run_returns_the_code_a_read_ended_it_with_after_that_pass_and_without_a_wait) {
    posix_host::event_loop loop;
    far_end guard(loop, missed);
    doing_source ending([&loop] { loop.end(3); });
    doing_source after;
    loop.add_source(guard);
    loop.add_source(ending);
    loop.add_source(after);
    EXPECT_EQ(loop.run(), 3);
    EXPECT_EQ(ending.reads, 1);
    EXPECT_EQ(after.reads, 1);  // the pass ends before the loop looks
}

// A child that has ended takes itself out of the loop in its own read, and may take others: the
// sources after it are read in the same pass all the same, and one taken out is not read again.
TEST(event_loop, sources_removed_by_a_read_leave_the_others_read_in_that_pass) {
    posix_host::event_loop loop;
    doing_source after;
    doing_source removed;
    doing_source leaving;
    leaving.action = [&] {
        loop.remove_source(leaving);
        loop.remove_source(removed);
    };
    loop.add_source(leaving);
    loop.add_source(removed);
    loop.add_source(after);
    loop.read_sources();
    EXPECT_EQ(after.reads, 1);
    EXPECT_EQ(removed.reads, 0);
    loop.read_sources();
    EXPECT_EQ(leaving.reads, 1);
    EXPECT_EQ(after.reads, 2);
}

}  // namespace
