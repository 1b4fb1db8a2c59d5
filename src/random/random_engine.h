#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

// The standard 32-bit Mersenne Twister, MT19937, with its reference seeding.
class mersenne_twister {
public:
    explicit mersenne_twister(std::uint32_t value);

    void seed(std::uint32_t value);
    std::uint32_t next_u32();
    double next_canonical();  // [0, 1): the output times 2^-32

private:
    void twist();

    std::array<std::uint32_t, 624> state{};
    std::size_t position = 0;
};

// An engine output as a double in [0, 1); exact, the largest value is 1 - 2^-32.
double canonical(std::uint32_t output);

// The process's one engine, seeded from the calendar clock before the program's entry point.
extern mersenne_twister random_engine;
