#pragma once
// What the capture tool and the GL tests need from the headless backend beyond the seam. It has
// no window system: a window is a W x H RGBA buffer in memory that an OSMesa context renders
// into, and its timer a flag and a period that the caller reads (offscreen_platform.cpp).
//  [x] real: opening and closing such windows, their pixels, their timer's state, the frames
//      presented
#include <cstdint>
#include <vector>

#include "platform/platform.h"

namespace offscreen {

platform::window_handle open_window(std::int32_t width, std::int32_t height);
void close_window(platform::window_handle window);

// The window's buffer: width x height RGBA pixels, bottom row first, as GL sees them.
const std::vector<std::uint8_t>& window_pixels(platform::window_handle window);
bool timer_armed(platform::window_handle window);
// The period the timer was armed with, in milliseconds; 0 when it is not armed.
std::uint32_t timer_period(platform::window_handle window);
int presented_frames(platform::window_handle window);

}  // namespace offscreen
