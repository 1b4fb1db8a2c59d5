#pragma once
// An 8-bit RGB picture as the tests read it from a screenshot or a PNG file.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace support {

struct picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // rows top first

    const std::uint8_t* at(int x, int y) const { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
};

}  // namespace support
