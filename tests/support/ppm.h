#pragma once
// Screenshots as the tools write them: ImageMagick's import, grim and convert all give binary PPM.
#include <optional>
#include <string>

#include "support/picture.h"

namespace support {

// A picture from the bytes of a binary PPM (P6, maxval 255, comments allowed in the header), or
// nothing for anything else.
std::optional<picture> parse_ppm(const std::string& bytes);

}  // namespace support
