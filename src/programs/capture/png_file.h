#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace capture {

// 8-bit image rows, top row first; channels is 3 (RGB) or 4 (RGBA).
struct image {
    std::int32_t width = 0;
    std::int32_t height = 0;
    int channels = 0;
    std::vector<std::uint8_t> data;
};

// Writes through a temporary file beside the target and renames it, so a failure leaves no
// partial file behind. Returns false when the file could not be written.
bool write_png(const std::string& path, const image& picture);
bool read_png(const std::string& path, image& picture);

// Whether write_png could create a file at path (its folder exists and takes new files).
bool can_write_file(const std::string& path);

}  // namespace capture
