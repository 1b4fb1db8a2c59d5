#pragma once
#include "random/random_engine.h"

// Standard normal values from the Box-Muller transform, in pairs: the cosine half first, the
// sine half kept for whichever caller comes next.
class normal_generator {
public:
    explicit constexpr normal_generator(mersenne_twister& source) : engine(source) {}

    double operator()();

    mersenne_twister& engine;
    double mean = 0.0;
    double sigma = 1.0;
    double u1 = 0.0;
    double radius = 0.0;
    bool pair_ready = false;
};

// The radius of a Box-Muller pair from its second uniform draw u2 in [0, 1): finite, at least 0.
double pair_radius(double u2);

// The process's one generator over random_engine, shared by the colour drift and the camera.
extern normal_generator normal01;
