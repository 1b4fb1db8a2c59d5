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

}  // namespace support
