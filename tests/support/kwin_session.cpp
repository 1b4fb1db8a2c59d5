/*
 * Starts KWin through compositor_session, passing the output count, size and scale as text
 * arguments, and records the outputs it reports: Virtual-0 onward, each sized in pixels as its
 * size times the scale.
 */
#include "support/kwin_session.h"

#include <cmath>
#include <sstream>

namespace e2e {

namespace {

// A stream gives at most six significant digits without trailing zeros, so 1.5 becomes "1.5" where
// std::to_string would give "1.500000".
std::string decimal(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

}  // namespace

kwin_session::kwin_session(const std::string& user_name, int outputs, int width, int height, double scale)
    : compositor_session(user_name, KWIN,
                         {std::to_string(outputs), std::to_string(width), std::to_string(height), decimal(scale)},
                         "kwin") {
    for (int i = 0; i < outputs; ++i) {
        // Pixels are rounded, not truncated: 1366 at scale 1.25 is 1707.5, which lround makes
        // 1708.
        made.push_back({"Virtual-" + std::to_string(i), static_cast<int>(std::lround(width * scale)),
                        static_cast<int>(std::lround(height * scale)), scale});
    }
}

}  // namespace e2e
