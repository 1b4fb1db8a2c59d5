#include "support/figure.h"

#include <algorithm>
#include <cstddef>

namespace support {

figure measure_figure(const picture& p) {
    figure f;
    for (std::size_t k = 0; k < p.rgb.size(); k += 3) {
        f.brightest = std::max(f.brightest, p.rgb[k] + p.rgb[k + 1] + p.rgb[k + 2]);
    }
    double sum_x = 0;
    double sum_y = 0;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const std::uint8_t* c = p.at(x, y);
            if (c[0] + c[1] + c[2] < f.brightest * brightest_share) continue;
            sum_x += x;
            sum_y += y;
            for (int i = 0; i < 3; ++i) f.colour[i] += c[i];
            ++f.pixels;
        }
    }
    if (f.pixels > 0) {
        f.centre_x = sum_x / f.pixels;
        f.centre_y = sum_y / f.pixels;
        for (double& c : f.colour) c /= f.pixels;
    }
    return f;
}

}  // namespace support
