#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

namespace capture {

// 8-bit image rows, top row first; channels is 3 (RGB) or 4 (RGBA).
struct image {
    std::int32_t width = 0;
    std::int32_t height = 0;
    int channels = 0;
    std::vector<std::uint8_t> data;
};

// Encodes the picture as a PNG file into out, leaving out open and unflushed. Returns false when
// libpng failed, with nothing printed.
bool encode_png(std::FILE* out, const image& picture);

}  // namespace capture
