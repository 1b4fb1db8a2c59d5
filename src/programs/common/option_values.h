#pragma once
// The values that the programs' options take: plain decimal numbers and "WxH" sizes.
#include <cstdint>
#include <string_view>

namespace programs {

// All of the text is a plain decimal number (no sign, no blanks) within [lo, hi].
bool read_number(std::string_view text, std::uint64_t lo, std::uint64_t hi, std::uint64_t& number);

// The largest side of a window that vellomar's -geometry and vellomar-wayland's window WIDTH
// HEIGHT take: X coordinates are 16-bit, and vellomar hands the size it read on to
// vellomar-wayland.
inline constexpr std::uint32_t largest_window_side = 32767;

// "WxH": two plain decimal numbers, each from 1 to largest, joined by a lower-case x. Leaves
// width and height as they were when the text is not such a size.
bool read_size(std::string_view text, std::uint32_t largest, std::int32_t& width, std::int32_t& height);

// The longest idle time of vellomar --idle, in seconds: the Wayland idle protocols take it in
// milliseconds as a 32-bit number.
inline constexpr std::uint64_t longest_idle_seconds = 4294967;

}  // namespace programs
