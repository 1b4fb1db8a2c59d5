#pragma once
// The size of the saver's own window (-window) on a screen: a requested size that does not fit
// is scaled down, keeping its aspect, until it does.
//  [x] real: the own window's size on the screen (x11_screen_fit.cpp)
#include <cstdint>

namespace x11 {

struct size {
    std::int32_t width;
    std::int32_t height;

    bool operator==(const size&) const = default;
};

// The wanted size when it fits the screen; otherwise the largest size of the same aspect that
// fits, the scaled side rounded down and at least 1.
size fit_to_screen(size wanted, size screen);

}  // namespace x11
