#include "random/normal01.h"

#include <cmath>

#include "common/units.h"

namespace {
// 2 pi, the double 6.283185307179586.
constexpr double two_pi = 2 * pi;
}  // namespace

double pair_radius(double u2) {
    // 1 - u2 lies in (0, 1], so the logarithm stays finite.
    return std::sqrt(-2.0 * std::log(1.0 - u2));
}

double normal_generator::operator()() {
    if (!pair_ready) {
        u1 = engine.next_canonical();
        const double u2 = engine.next_canonical();
        radius = pair_radius(u2);
        pair_ready = true;
        return std::cos(two_pi * u1) * radius * sigma + mean;
    }
    pair_ready = false;
    return std::sin(two_pi * u1) * radius * sigma + mean;
}

// Constant-initialised, so it is bound before any dynamic initialiser could draw from it.
constinit normal_generator normal01(random_engine);
