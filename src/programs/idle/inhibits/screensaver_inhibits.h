#pragma once
// The inhibits that callers of org.freedesktop.ScreenSaver hold, apart from the bus: each has a
// cookie, which only its caller can give back, and all of a caller's go when it leaves the bus.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace idle {

class screensaver_inhibits {
public:
    // last_cookie: where the cookies start counting from, the one before the first.
    explicit screensaver_inhibits(std::uint32_t last_cookie = 0) : last(last_cookie) {}

    // A new inhibit of the caller (a unique bus name); its cookie, never 0 and never one held.
    std::uint32_t add(std::string_view caller);
    // False when the caller holds no inhibit of that cookie.
    bool remove(std::uint32_t cookie, std::string_view caller);
    // The cookies of the caller's inhibits, which end.
    std::vector<std::uint32_t> drop_caller(std::string_view caller);
    bool any() const { return !held.empty(); }

private:
    std::map<std::uint32_t, std::string> held;
    std::uint32_t last;
};

}  // namespace idle
