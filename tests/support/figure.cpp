/*
 * Measures the saver's figure in a screenshot. measure_figure finds the largest r + g + b, then
 * averages the position and colour of every pixel within brightest_share of it. shows_figure and
 * shape_difference build pass checks on pictures of that kind.
 */
#include "support/figure.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace support {

figure measure_figure(const picture& p) {
    figure f;
    for (std::size_t k = 0; k < p.rgb.size(); k += 3) {
        // This first pass only finds the maximum, so the second pass knows its cutoff. In an
        // all-black picture it stays 0, and every pixel then passes the cutoff.
        f.brightest = std::max(f.brightest, p.rgb[k] + p.rgb[k + 1] + p.rgb[k + 2]);
    }
    double sum_x = 0;
    double sum_y = 0;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const std::uint8_t* c = p.at(x, y);
            // For example, a brightest of 600 makes the cutoff 582, so a pixel summing to 580 is
            // skipped.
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

bool shows_figure(const picture& p) {
    const auto black = [&p](int x, int y) {
        const std::uint8_t* pixel = p.at(x, y);
        return pixel[0] + pixel[1] + pixel[2] == 0;
    };
    // All four corners must be exactly black, and the brightest pixel must reach at least 150 of
    // the possible 765.
    return black(0, 0) && black(p.width - 1, 0) && black(0, p.height - 1) && black(p.width - 1, p.height - 1) &&
           measure_figure(p).brightest >= 150;
}

double shape_difference(const picture& a, const picture& b) {
    if (a.width != b.width || a.height != b.height) return -1;
    const auto grey = [](const picture& p) {
        std::vector<double> values(p.rgb.size() / 3);
        double brightest = 0;
        for (std::size_t k = 0; k < values.size(); ++k) {
            values[k] = p.rgb[3 * k] + p.rgb[3 * k + 1] + p.rgb[3 * k + 2];
            brightest = std::max(brightest, values[k]);
        }
        // An all-black picture stays all zeros instead of being divided by zero.
        if (brightest > 0) {
            for (double& v : values) v /= brightest;
        }
        return values;
    };
    const std::vector<double> first = grey(a);
    const std::vector<double> second = grey(b);
    double sum = 0;
    for (std::size_t k = 0; k < first.size(); ++k) sum += (first[k] - second[k]) * (first[k] - second[k]);
    // For example, four pixels, one of which differs by 1 in stretched grey, give sqrt(1/4) = 0.5.
    return first.empty() ? 0 : std::sqrt(sum / static_cast<double>(first.size()));
}

}  // namespace support
