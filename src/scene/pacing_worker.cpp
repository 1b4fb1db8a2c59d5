#include "scene/pacing_worker.h"

#include <limits>

#include "platform/platform.h"

namespace {
constexpr std::int32_t shortest_cycle = 50000;
constexpr double idle_share = 0.8;
constexpr double busy_share = 0.2;
constexpr std::int32_t skipped_sleep = 5000;
// 11644473600 s from 1601-01-01 to 1970-01-01, in microseconds.
constexpr std::uint64_t epoch_offset = 11644473600000000;

// Truncates toward zero. Only a clock step of more than about nine minutes between the two
// reads leaves the 32-bit range; the sleep then saturates at about 36 minutes and the loop
// goes on.
std::int32_t to_int32(double v) {
    constexpr std::int32_t highest = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
    if (v >= highest) return highest;
    if (v <= lowest) return lowest;
    return static_cast<std::int32_t>(v);
}
}  // namespace

wall_time wall_time_from_file_time(std::uint64_t file_time) {
    const std::uint64_t us = file_time / 10;
    const std::uint64_t u = us - epoch_offset;
    wall_time time{};
    time.seconds = static_cast<std::int32_t>(static_cast<std::uint32_t>(u / 1000000));
    time.microseconds =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(u) - static_cast<std::uint32_t>(time.seconds) * 1000000u);
    return time;
}

std::int32_t elapsed_microseconds(const wall_time& start, const wall_time& end) {
    // Wraps rather than overflows where the low 32 bits of the seconds roll over in 2038.
    const auto seconds =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(end.seconds) - static_cast<std::uint32_t>(start.seconds));
    return to_int32(static_cast<double>(seconds) * 1000000 + end.microseconds - start.microseconds);
}

std::int32_t sleep_microseconds(std::int32_t elapsed) {
    std::int32_t s = to_int32(shortest_cycle - static_cast<double>(elapsed));
    const std::int32_t t = to_int32(elapsed * idle_share / busy_share);
    if (t >= s) s = t;
    return s;
}

void pacing_cycle(std::uint64_t (*clock)(), void (*sleep)(std::uint32_t)) {
    const wall_time start = wall_time_from_file_time(clock());
    // The work step is empty: the thread only keeps its pace beside the window's thread.
    const wall_time end = wall_time_from_file_time(clock());
    const std::int32_t s = sleep_microseconds(elapsed_microseconds(start, end));
    if (s > skipped_sleep) sleep(static_cast<std::uint32_t>(s / 1000));
}

void pacing_worker() {
    for (;;) pacing_cycle(platform::system_time_as_file_time, platform::sleep);
}
