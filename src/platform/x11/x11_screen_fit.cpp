// The size of the own window on the screen (x11_screen_fit.h).
//  [x] real: the size of the own window of -window, the one asked for or, where that does not
//      fit the screen, the largest of its aspect that does
#include "platform/x11/x11_screen_fit.h"

#include <algorithm>

namespace x11 {

size fit_to_screen(size wanted, size screen) {
    if (wanted.width <= screen.width && wanted.height <= screen.height) return wanted;
    // Whichever side overflows more sets the scale: wanted.width / screen.width against
    // wanted.height / screen.height, cross-multiplied in 64 bits to stay exact.
    const std::int64_t across = std::int64_t{wanted.width} * screen.height;
    const std::int64_t down = std::int64_t{wanted.height} * screen.width;
    if (across >= down) {
        const auto height = static_cast<std::int32_t>(std::int64_t{wanted.height} * screen.width / wanted.width);
        return {screen.width, std::max(height, 1)};
    }
    const auto width = static_cast<std::int32_t>(std::int64_t{wanted.width} * screen.height / wanted.height);
    return {std::max(width, 1), screen.height};
}

}  // namespace x11
