#pragma once
#include <string>

#include "programs/capture/png_file.h"

namespace capture {

// Reads a PNG file as 8-bit rows, top row first: a palette becomes RGB, fewer bits become 8 and
// 16 bits are cut to 8. False when the file cannot be opened or is not a whole PNG.
bool read_png(const std::string& path, image& picture);

}  // namespace capture
