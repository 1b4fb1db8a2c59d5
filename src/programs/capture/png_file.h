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

// Writes the picture to path; "-" is standard output. A regular file, or a name that does not
// exist yet, is written to a temporary file beside it that is then renamed over it, so a failure
// leaves no partial file behind. A symlink is followed, through chains of links, to the file it
// names, which is written the same way (a dangling link creates its target); the link stays. A
// FIFO or a character device is written in place. Anything else is refused: nothing but a
// regular file is ever replaced. Returns false when the picture was not written whole.
bool write_png(const std::string& path, const image& picture);
bool read_png(const std::string& path, image& picture);

// Whether write_png may write at path, worked out without opening it: standard output, a FIFO
// or character device that takes writes, or a file whose folder exists and takes new files.
bool can_write_file(const std::string& path);

}  // namespace capture
