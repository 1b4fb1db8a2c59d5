/*
 * Checks normal_generator against a Box-Muller pair computed directly over std::mt19937, which the
 * tests treat as giving the same outputs as mersenne_twister for the same seed. The tests cover
 * which half of a pair comes first, how many engine outputs each call uses, the mean and sigma
 * scaling, the radius at the ends of the draw range, and how the process-wide normal01 starts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "random/normal01.h"

namespace {

// Box-Muller pairs written out over the standard library's mt19937.
struct reference_pairs {
    // Seeded with the same value as the mersenne_twister under test, so both walk the same output
    // sequence.
    explicit reference_pairs(std::uint32_t seed) : engine(seed) {}

    // Each pair uses two engine outputs: the first sets the angle, the second the radius. Dividing
    // by 2^32 maps a 32-bit output into [0, 1). Using 1 - u2 keeps the log's argument in (0, 1],
    // so a zero draw gives radius 0 rather than log(0).
    void next(double& cosine_half, double& sine_half) {
        const double u1 = static_cast<double>(engine()) / 4294967296.0;
        const double u2 = static_cast<double>(engine()) / 4294967296.0;
        const double r = std::sqrt(-2.0 * std::log(1.0 - u2));
        cosine_half = std::cos(6.283185307179586 * u1) * r;
        sine_half = std::sin(6.283185307179586 * u1) * r;
    }

    std::mt19937 engine;
};

// 500 pairs use 1000 engine outputs, more than MT19937's 624-word state, so the comparison runs
// through a regeneration.
TEST(normal01, values_come_in_pairs_cosine_half_first) {
    mersenne_twister engine(20240611);
    normal_generator normal(engine);
    reference_pairs reference(20240611);
    for (int pair = 0; pair < 500; ++pair) {
        double cosine_half = 0.0, sine_half = 0.0;
        reference.next(cosine_half, sine_half);
        ASSERT_DOUBLE_EQ(normal(), cosine_half) << "pair " << pair;
        ASSERT_DOUBLE_EQ(normal(), sine_half) << "pair " << pair;
    }
}

// reference[k] is the engine's (k + 1)th output. If probing gives reference[2], exactly two
// outputs have been used. The first call of each pair draws both outputs and the second draws
// none, so the count goes 2, 2, 4, 4, 6, 6. pair_ready is true after the 1st, 3rd and 5th calls.
TEST(normal01, only_the_first_call_of_a_pair_draws_two_engine_outputs) {
    mersenne_twister engine(77);
    normal_generator normal(engine);
    std::mt19937 outputs(77);
    std::vector<std::uint32_t> reference(8);
    for (auto& output : reference) output = outputs();

    const int consumed_after_call[] = {2, 2, 4, 4, 6, 6};
    for (int call = 0; call < 6; ++call) {
        normal();
        // The probe is a copy, so reading the next output does not move the engine that normal
        // uses.
        mersenne_twister probe = engine;
        EXPECT_EQ(probe.next_u32(), reference[consumed_after_call[call]]) << "after call " << call + 1;
        EXPECT_EQ(normal.pair_ready, call % 2 == 0) << "after call " << call + 1;
    }
}

// Both halves of the pair become value * sigma + mean, e.g. cosine_half 0.3 gives 10.6.
TEST(normal01, mean_and_sigma_shift_and_scale) {
    mersenne_twister engine(5);
    normal_generator normal(engine);
    normal.mean = 10.0;
    normal.sigma = 2.0;
    reference_pairs reference(5);
    double cosine_half = 0.0, sine_half = 0.0;
    reference.next(cosine_half, sine_half);
    EXPECT_DOUBLE_EQ(normal(), cosine_half * 2.0 + 10.0);
    EXPECT_DOUBLE_EQ(normal(), sine_half * 2.0 + 10.0);
}

TEST(normal01, radius_is_finite_over_the_whole_range_of_draws) {
    EXPECT_EQ(pair_radius(0.0), 0.0);                        // both halves of that pair are the mean
    EXPECT_DOUBLE_EQ(pair_radius(0.5), 1.1774100225154747);  // sqrt(2 ln 2)
    // The largest draw, 1 - 2^-32, gives the largest magnitude: sqrt(64 ln 2).
    EXPECT_DOUBLE_EQ(pair_radius(0.99999999976716935634613037109375), 6.6604368892615815);
}

// The process-wide generator starts with no half-pair waiting, so its first call draws fresh
// outputs from random_engine.
TEST(normal01, process_generator_draws_from_the_process_engine) {
    EXPECT_EQ(&normal01.engine, &random_engine);
    EXPECT_EQ(normal01.mean, 0.0);
    EXPECT_EQ(normal01.sigma, 1.0);
    EXPECT_FALSE(normal01.pair_ready);
}

}  // namespace
