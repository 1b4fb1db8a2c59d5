#pragma once
// What a picture shows of the saver's figure: the brightest pixels are the most covered texels,
// which ring the figure's centre, and a full-grey texel shows as the tint itself.
#include "support/picture.h"

namespace support {

// The brightest pixels: those with at least this share of the largest r + g + b.
inline constexpr double brightest_share = 0.97;

struct figure {
    int brightest = 0;    // the largest r + g + b
    int pixels = 0;       // how many pixels count as the brightest
    double centre_x = 0;  // where those pixels lie
    double centre_y = 0;
    double colour[3] = {};  // their mean colour, 0 to 255
};

figure measure_figure(const picture& p);

// The saver's picture: black at the corners, where no circle reaches, and a clearly bright
// centre. A compositor's own background (sway's uniform grey) is not one.
bool shows_figure(const picture& p);

// The root-mean-square difference of two pictures of the same size with the tint taken out: each
// as grey (r + g + b) stretched so that its brightest pixel is 1. A picture that only changed its
// tint differs by the rounding of its 8-bit channels alone; -1 for pictures of different sizes.
double shape_difference(const picture& a, const picture& b);

}  // namespace support
