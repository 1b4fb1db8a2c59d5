/*
 * Produces 32-bit pseudorandom words and doubles in [0, 1). seed spreads one value over the
 * 624-word state and marks it used up; next_u32 twists the whole state in one pass whenever the
 * position reaches the end, then tempers one word per call, and next_canonical scales that word.
 */
#include "random/random_engine.h"

#include <ctime>

namespace {
// The published MT19937 parameters.
constexpr std::size_t state_size = 624;
constexpr std::size_t shift_size = 397;
constexpr std::uint32_t twist_matrix = 0x9908b0dfu;
constexpr std::uint32_t upper_mask = 0x80000000u;
constexpr std::uint32_t lower_mask = 0x7fffffffu;
constexpr std::uint32_t seed_multiplier = 1812433253u;
constexpr std::uint32_t tempering_b = 0x9d2c5680u;
constexpr std::uint32_t tempering_c = 0xefc60000u;
}  // namespace

mersenne_twister::mersenne_twister(std::uint32_t value) { seed(value); }

void mersenne_twister::seed(std::uint32_t value) {
    state[0] = value;
    for (std::size_t i = 1; i < state_size; ++i) {
        state[i] = seed_multiplier * (state[i - 1] ^ (state[i - 1] >> 30)) + static_cast<std::uint32_t>(i);
    }
    // A position past the end makes the first draw twist before reading, so the seeded words are
    // never returned as they are.
    position = state_size;
}

std::uint32_t mersenne_twister::next_u32() {
    if (position >= state_size) twist();
    std::uint32_t y = state[position++];
    y ^= y >> 11;
    y ^= (y << 7) & tempering_b;
    y ^= (y << 15) & tempering_c;
    y ^= y >> 18;
    return y;
}

double mersenne_twister::next_canonical() { return canonical(next_u32()); }

void mersenne_twister::twist() {
    for (std::size_t i = 0; i < state_size; ++i) {
        const std::uint32_t y = (state[i] & upper_mask) | (state[(i + 1) % state_size] & lower_mask);
        // For i below 227 the word at i + 397 is still from the old state; past that the index
        // wraps to words this pass has already replaced, and at i = 623 the next word is the new
        // word 0.
        state[i] = state[(i + shift_size) % state_size] ^ (y >> 1) ^ ((y & 1u) != 0 ? twist_matrix : 0u);
    }
    position = 0;
}

double canonical(std::uint32_t output) { return static_cast<double>(output) * 0x1p-32; }

// Seconds since 1970 cut to their low 32 bits: two runs started within the same second draw
// the same numbers.
mersenne_twister random_engine(static_cast<std::uint32_t>(std::time(nullptr)));
