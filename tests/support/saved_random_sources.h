#pragma once
// The process's random sources, put back as a test found them when it ends, so that no test's
// draws reach another's. mean and sigma are left alone: no test changes them.
#include <cstdint>

#include "random/normal01.h"
#include "random/random_engine.h"

class saved_random_sources {
public:
    saved_random_sources()
        : engine(random_engine), u1(normal01.u1), radius(normal01.radius), pair_ready(normal01.pair_ready) {}
    ~saved_random_sources() {
        random_engine = engine;
        normal01.u1 = u1;
        normal01.radius = radius;
        normal01.pair_ready = pair_ready;
    }
    saved_random_sources(const saved_random_sources&) = delete;
    saved_random_sources& operator=(const saved_random_sources&) = delete;

    // A known sequence from here on: the engine seeded, no half of a pair kept.
    static void seed(std::uint32_t value) {
        random_engine.seed(value);
        normal01.pair_ready = false;
    }

private:
    mersenne_twister engine;
    double u1;
    double radius;
    bool pair_ready;
};
