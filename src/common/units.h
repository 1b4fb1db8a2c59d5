#pragma once
// The units and the one clamping rule that the picture's parts share.

// Angles are in degrees and turn into radians with this value of pi.
inline constexpr double pi = 3.141592653589793;

// Degrees to radians in double precision, multiplying before dividing.
inline double radians(float degrees) { return static_cast<double>(degrees) * pi / 180.0; }

// Clamping v to [lo, hi]: above hi gives hi, else below lo gives lo, else v. An infinity is
// clamped like any other value beyond a bound; a NaN passes unchanged.
inline double clamp(double v, double lo, double hi) {
    if (v > hi) return hi;
    if (v < lo) return lo;
    return v;
}
