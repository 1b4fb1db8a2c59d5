#pragma once
// A source that ends an event loop with the test's code at a far moment, should the loop miss
// the end the test waits for: the test then fails rather than hangs.
#include <chrono>
#include <optional>

#include "platform/posix/event_loop.h"

class far_end final : public posix_host::event_source {
public:
    using clock = posix_host::event_loop::clock;

    far_end(posix_host::event_loop& target, int code)
        : loop(target), missed(code), due(clock::now() + std::chrono::seconds(60)) {}
    int descriptor() override { return -1; }
    void read() override {
        if (clock::now() >= due) loop.end(missed);
    }
    std::optional<clock::time_point> wake_at() override { return due; }

private:
    posix_host::event_loop& loop;
    int missed;
    clock::time_point due;
};
