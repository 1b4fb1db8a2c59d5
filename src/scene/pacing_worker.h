#pragma once
#include <cstdint>

// A point in time on the system's wall clock.
struct wall_time {
    std::int32_t seconds;       // since 1970-01-01 00:00:00 UTC, low 32 bits
    std::int32_t microseconds;  // within that second, 0 to 999999
};

// Thread entry: a paced loop around an empty work step, one cycle about every 50 ms. Never
// returns.
[[noreturn]] void pacing_worker();

// A wall time from a count of 100 ns intervals since 1601-01-01 00:00:00 UTC.
wall_time wall_time_from_file_time(std::uint64_t file_time);
// Microseconds from start to end; negative when the clock stepped back between the two.
std::int32_t elapsed_microseconds(const wall_time& start, const wall_time& end);
// Microseconds to sleep after a work step of elapsed microseconds: the cycle lasts at least
// 50 ms and the work takes at most a fifth of it.
std::int32_t sleep_microseconds(std::int32_t elapsed);
// One cycle: two clock reads around the empty work step, then the sleep, in whole
// milliseconds, unless it is 5 ms or less.
void pacing_cycle(std::uint64_t (*clock)(), void (*sleep)(std::uint32_t));
