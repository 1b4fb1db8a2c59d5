#pragma once
// A list of the seam's messages as one line of text, "(window number w l)" each in decimal, or
// "nothing": what a failed comparison of two lists prints.
#include <string>
#include <vector>

#include "platform/platform.h"

namespace support {

std::string describe(const std::vector<platform::message>& list);

// Whether two lists hold the same messages in the same order, field by field.
bool same(const std::vector<platform::message>& a, const std::vector<platform::message>& b);

}  // namespace support
