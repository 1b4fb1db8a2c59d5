// The inhibits of org.freedesktop.ScreenSaver's callers (screensaver_inhibits.h).
#include "programs/idle/inhibits/screensaver_inhibits.h"

namespace idle {

// Cookies count up and wrap past 0; a caller that never gives one back keeps it from being reused.
std::uint32_t screensaver_inhibits::add(std::string_view caller) {
    do ++last;
    while (last == 0 || held.contains(last));
    held.emplace(last, caller);
    return last;
}

bool screensaver_inhibits::remove(std::uint32_t cookie, std::string_view caller) {
    const auto found = held.find(cookie);
    if (found == held.end() || found->second != caller) return false;
    held.erase(found);
    return true;
}

std::vector<std::uint32_t> screensaver_inhibits::drop_caller(std::string_view caller) {
    std::vector<std::uint32_t> dropped;
    std::erase_if(held, [&](const auto& inhibit) {
        if (inhibit.second != caller) return false;
        dropped.push_back(inhibit.first);
        return true;
    });
    return dropped;
}

}  // namespace idle
