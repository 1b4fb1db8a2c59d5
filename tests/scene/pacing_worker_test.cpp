/*
 * Tests the pacing worker's time arithmetic and one full cycle. A file time, counted in 100 ns
 * steps, becomes a wall_time with 32-bit seconds and truncated microseconds. The gap between two
 * wall_times is clamped to the int32 range. The sleep that follows a work step is then derived
 * from that gap. pacing_cycle is driven with a scripted clock and a recorded sleep to check that
 * it reads the clock twice and sleeps whole milliseconds.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "scene/pacing_worker.h"

namespace {

constexpr std::int32_t int32_max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t int32_min = std::numeric_limits<std::int32_t>::min();

// In the 2038 case the seconds pass 2^31 and wrap to int32_min. The fraction is truncated to
// microseconds, so 1.5000007 s keeps 500000 us.
struct file_time_case {
    const char* name;
    std::uint64_t file_time;
    std::int32_t seconds, microseconds;
};

// File times count 100 ns from 1601-01-01; 1970-01-01 is 116444736000000000 of them.
const file_time_case file_time_cases[] = {
    {"1970-01-01 00:00:00", 116444736000000000u, 0, 0},
    {"1.5000007 s later, the 700 ns dropped", 116444736015000007u, 1, 500000},
    {"2000-01-01 00:00:00.9999999", 125911584009999999u, 946684800, 999999},
    {"2038-01-19 03:14:08.25, past the signed 32-bit seconds", 137919572482500000u, int32_min, 250000},
};

TEST(pacing_worker, wall_time_from_file_time) {
    for (const auto& c : file_time_cases) {
        const wall_time time = wall_time_from_file_time(c.file_time);
        EXPECT_EQ(time.seconds, c.seconds) << c.name;
        EXPECT_EQ(time.microseconds, c.microseconds) << c.name;
    }
}

struct elapsed_case {
    const char* name;
    wall_time start, end;
    std::int32_t elapsed;
};

// The elapsed time still comes out right when the seconds wrap: from (int32_max, 999000) to
// (int32_min, 1000) is 1000 + 1000 us. An hour is 3.6e9 us, which does not fit in int32, so it is
// held at the nearest limit.
const elapsed_case elapsed_cases[] = {
    {"both reads equal", {100, 250000}, {100, 250000}, 0},
    {"within a second", {100, 250000}, {100, 259000}, 9000},
    {"across a second", {100, 990000}, {101, 1000}, 11000},
    {"one microsecond over the second", {10, 999999}, {11, 0}, 1},
    {"the clock stepped back", {11, 0}, {10, 999999}, -1},
    {"the seconds roll over their 32 bits", {int32_max, 999000}, {int32_min, 1000}, 2000},
    {"an hour forward is held at the largest value", {0, 0}, {3600, 0}, int32_max},
    {"an hour back is held at the smallest value", {3600, 0}, {0, 0}, int32_min},
};

TEST(pacing_worker, elapsed_microseconds) {
    for (const auto& c : elapsed_cases) {
        EXPECT_EQ(elapsed_microseconds(c.start, c.end), c.elapsed) << c.name;
    }
}

struct sleep_case {
    const char* name;
    std::int32_t elapsed;
    std::int32_t sleep;  // microseconds; the worker sleeps the whole milliseconds of it
};

// The sleep is the larger of 50 ms minus the work and roughly four times the work. For 43 and
// 10243 us, the four-times figure comes out one below 4x. The result is held at int32_max when
// four times the work overflows, e.g. 600000000 us. It is also held there when the cycle rule
// overflows, e.g. 50000 - int32_min.
const sleep_case sleep_cases[] = {
    {"no work: 50 ms", 0, 50000},
    {"1 ms of work: 49 ms", 1000, 49000},
    {"43 us: t is 171, not 172, and the cycle rule wins", 43, 49957},
    {"9 ms: 41 ms", 9000, 41000},
    {"10 ms: both rules give 40 ms", 10000, 40000},
    {"20 ms: four times the work", 20000, 80000},
    {"10243 us: the quotient lands just below four times", 10243, 40971},
    {"the clock stepped back 1 ms: 51 ms", -1000, 51000},
    {"ten minutes forward: four times no longer fits", 600000000, int32_max},
    {"the largest step forward", int32_max, int32_max},
    {"the largest step back", int32_min, int32_max},
};

TEST(pacing_worker, sleep_after_the_work_step) {
    for (const auto& c : sleep_cases) {
        EXPECT_EQ(sleep_microseconds(c.elapsed), c.sleep) << c.name;
    }
}

// One cycle with the clock and the sleep injected: the clock answers the two reads from a
// script, and the sleep is recorded.
std::uint64_t clock_reads[2];
// The script and the record sit at namespace scope, and the two hooks handed to pacing_cycle are
// plain functions that reach them there.
int next_read = 0;
// -1 means no sleep was recorded. Each case resets it, so a cycle that never sleeps shows up.
std::int64_t slept = -1;

std::uint64_t scripted_clock() { return clock_reads[next_read++]; }
void recorded_sleep(std::uint32_t milliseconds) { slept = milliseconds; }

TEST(pacing_worker, one_cycle_sleeps_whole_milliseconds) {
    constexpr std::uint64_t noon = 134000000000000000u;  // some day in 2025, in 100 ns steps
    const struct {
        const char* name;
        std::int64_t elapsed_100ns;
        // Whole milliseconds are truncated from the microsecond sleep: 43 us of work gives 49957
        // us and so 49 ms. 48.8 ms of work gives 195200 us and so 195 ms.
        std::int64_t sleep_ms;  // -1: no sleep
    } cases[] = {
        {"same time twice", 0, 50},
        {"43 us apart", 430, 49},
        {"9 ms apart", 90000, 41},
        {"10 ms apart", 100000, 40},
        {"20 ms apart", 200000, 80},
        {"the clock stepped back 1 ms", -10000, 51},
        {"45 ms apart: the cycle rule would leave 5 ms, four times the work wins", 450000, 180},
        {"48.8 ms apart: 4 x work", 488000, 195},
    };
    for (const auto& c : cases) {
        clock_reads[0] = noon;
        // The offset is added in signed arithmetic, so a negative step gives a read before noon.
        clock_reads[1] = static_cast<std::uint64_t>(static_cast<std::int64_t>(noon) + c.elapsed_100ns);
        next_read = 0;
        slept = -1;
        pacing_cycle(scripted_clock, recorded_sleep);
        // Exactly two clock reads per cycle: one before the work step and one after it.
        EXPECT_EQ(next_read, 2) << c.name;
        EXPECT_EQ(slept, c.sleep_ms) << c.name;
    }
}

}  // namespace
