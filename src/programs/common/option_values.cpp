/*
 * Each number is parsed with std::from_chars and then checked for using the whole text and for its
 * range; read_size splits at the first x and reads each side that way.
 */
#include "programs/common/option_values.h"

#include <charconv>

namespace programs {

bool read_number(std::string_view text, std::uint64_t lo, std::uint64_t hi, std::uint64_t& number) {
    if (text.empty() || text.front() < '0' || text.front() > '9') return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc{} && end == text.data() + text.size() && number >= lo && number <= hi;
}

bool read_size(std::string_view text, std::uint32_t largest, std::int32_t& width, std::int32_t& height) {
    const std::size_t by = text.find('x');
    if (by == std::string_view::npos) return false;
    std::uint64_t w = 0;
    std::uint64_t h = 0;
    // The split is at the first x, so for "640x480x2" the height text "480x2" stops short of its
    // end and the size is refused.
    if (!read_number(text.substr(0, by), 1, largest, w) || !read_number(text.substr(by + 1), 1, largest, h)) {
        return false;
    }
    width = static_cast<std::int32_t>(w);
    height = static_cast<std::int32_t>(h);
    return true;
}

}  // namespace programs
