/*
 * Formats and compares lists of platform messages by their four fields, window, number, w and l,
 * for a test's failure output.
 */
#include "support/describe_messages.h"

namespace support {

std::string describe(const std::vector<platform::message>& list) {
    std::string text;
    for (const platform::message& m : list) {
        text += "(" + std::to_string(m.window) + " " + std::to_string(m.number) + " " + std::to_string(m.w) + " " +
                std::to_string(m.l) + ")";
    }
    return text.empty() ? "nothing" : text;
}

bool same(const std::vector<platform::message>& a, const std::vector<platform::message>& b) {
    // Comparing lengths first keeps the indexing of b within range.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Every field must match at the same index; equal messages in another order still differ.
        if (a[i].window != b[i].window || a[i].number != b[i].number || a[i].w != b[i].w || a[i].l != b[i].l) {
            return false;
        }
    }
    return true;
}

}  // namespace support
