/*
 * Parses a binary PPM header token by token, skipping whitespace and # comment lines before each
 * of width, height and maxval, then reads width × height × 3 bytes of pixels.
 */
#include "support/ppm.h"

#include <cstddef>
#include <sstream>

namespace support {

std::optional<picture> parse_ppm(const std::string& bytes) {
    std::istringstream in(bytes);
    std::string magic;
    in >> magic;
    if (magic != "P6") return std::nullopt;
    int values[3] = {};
    for (int& v : values) {
        in >> std::ws;
        while (in.peek() == '#') {
            std::string comment;
            std::getline(in, comment);
            in >> std::ws;
        }
        in >> v;
    }
    // A single whitespace byte ends the header; the pixels start right after it, as in "P6\n2
    // 1\n255\n" followed by 6 bytes.
    in.get();
    if (!in || values[2] != 255 || values[0] <= 0 || values[1] <= 0) return std::nullopt;
    picture p;
    p.width = values[0];
    p.height = values[1];
    p.rgb.resize(static_cast<std::size_t>(p.width) * p.height * 3);
    in.read(reinterpret_cast<char*>(p.rgb.data()), static_cast<std::streamsize>(p.rgb.size()));
    // Fewer pixel bytes than the header promises give nothing.
    if (!in) return std::nullopt;
    return p;
}

}  // namespace support
