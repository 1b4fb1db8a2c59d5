#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <random>

#include "random/random_engine.h"

namespace {

// The standard library's mt19937 is an independent MT19937 with the same reference seeding.
TEST(random_engine, outputs_follow_the_reference_sequence) {
    for (const std::uint32_t seed : {0u, 1u, 5489u, 1733997600u, 0xffffffffu}) {
        mersenne_twister engine(seed);
        std::mt19937 reference(seed);
        // 2000 outputs run through three regenerations of the state.
        for (int i = 0; i < 2000; ++i) {
            ASSERT_EQ(engine.next_u32(), reference()) << "seed " << seed << ", output " << i;
        }
    }
}

TEST(random_engine, published_outputs) {
    mersenne_twister engine(5489);
    EXPECT_EQ(engine.next_u32(), 3499211612u);
    for (int i = 2; i < 10000; ++i) engine.next_u32();
    EXPECT_EQ(engine.next_u32(), 4123659995u);  // the 10000th, the value the C++ standard names

    engine.seed(1);
    EXPECT_EQ(engine.next_u32(), 1791095845u);
    EXPECT_EQ(engine.next_u32(), 4282876139u);
    EXPECT_EQ(engine.next_u32(), 3093770124u);
}

TEST(random_engine, canonical_values_are_outputs_times_2_to_the_minus_32) {
    EXPECT_EQ(canonical(0u), 0.0);
    EXPECT_EQ(canonical(0x80000000u), 0.5);
    EXPECT_EQ(canonical(0xffffffffu), 0.99999999976716935634613037109375);
    EXPECT_LT(canonical(0xffffffffu), 1.0);

    mersenne_twister engine(42);
    std::mt19937 reference(42);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(engine.next_canonical() * 4294967296.0, static_cast<double>(reference())) << "draw " << i;
    }
}

// Nothing else in this test program draws from the process's engine without putting it back.
TEST(random_engine, process_engine_is_seeded_from_the_calendar_clock) {
    mersenne_twister copy = random_engine;
    const std::uint32_t first = copy.next_u32();
    const auto now = static_cast<std::uint32_t>(std::time(nullptr));
    bool found = false;
    // The program started at most ten minutes before this test runs.
    for (std::uint32_t back = 0; back <= 600 && !found; ++back) {
        std::mt19937 reference(now - back);
        found = reference() == first;
    }
    EXPECT_TRUE(found);
}

}  // namespace
