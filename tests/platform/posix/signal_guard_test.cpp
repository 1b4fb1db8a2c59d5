#include <gtest/gtest.h>

#include <csignal>

#include "platform/platform.h"

namespace {

// The guarded body stands for the saver's modes; a processor fault in it is a signal.
void fault(void* signal_number) { std::raise(*static_cast<int*>(signal_number)); }
void mark(void* ran) { *static_cast<bool*>(ran) = true; }

TEST(signal_guard, a_body_that_returns_is_reported_as_completed) {
    bool ran = false;
    EXPECT_TRUE(platform::run_guarded(mark, &ran));
    EXPECT_TRUE(ran);
}

TEST(signal_guard, a_processor_fault_in_the_body_is_caught_and_the_old_handling_restored) {
    for (int signal_number : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) {
        EXPECT_FALSE(platform::run_guarded(fault, &signal_number)) << signal_number;
        struct sigaction now {};
        sigaction(signal_number, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_DFL) << signal_number;
    }
}

}  // namespace
