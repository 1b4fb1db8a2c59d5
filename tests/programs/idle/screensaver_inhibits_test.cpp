// The inhibits of org.freedesktop.ScreenSaver's callers, apart from the bus: a table of steps,
// each with whether an inhibit is still held after it, worked out by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "programs/idle/inhibits/screensaver_inhibits.h"

namespace {

enum class op { add, remove, drop };

struct step {
    op what;
    std::string caller;
    int cookie_of;  // remove: the index of the add step whose cookie is given back; -1: cookie 999
    bool accepted;  // remove: whether the cookie was the caller's
    bool held_after;
};

struct inhibit_case {
    const char* name;
    std::vector<step> steps;
};

const std::vector<inhibit_case> cases = {
    {"one_caller_gives_its_cookie_back", {{op::add, ":1.5", 0, true, true}, {op::remove, ":1.5", 0, true, false}}},
    {"a_cookie_comes_back_once",
     {{op::add, ":1.5", 0, true, true}, {op::remove, ":1.5", 0, true, false}, {op::remove, ":1.5", 0, false, false}}},
    {"another_callers_cookie_is_refused",
     {{op::add, ":1.5", 0, true, true}, {op::remove, ":1.6", 0, false, true}, {op::remove, ":1.5", 0, true, false}}},
    {"an_unknown_cookie_is_refused", {{op::add, ":1.5", 0, true, true}, {op::remove, ":1.5", -1, false, true}}},
    {"held_until_the_last_of_two_callers_lets_go",
     {{op::add, ":1.5", 0, true, true},
      {op::add, ":1.6", 0, true, true},
      {op::remove, ":1.5", 0, true, true},
      {op::remove, ":1.6", 1, true, false}}},
    {"a_caller_that_leaves_drops_all_its_inhibits_and_no_other",
     {{op::add, ":1.5", 0, true, true},
      {op::add, ":1.5", 0, true, true},
      {op::add, ":1.6", 0, true, true},
      {op::drop, ":1.5", 0, true, true},
      {op::remove, ":1.5", 1, false, true},
      {op::drop, ":1.6", 0, true, false}}},
    {"a_caller_that_leaves_without_inhibits_changes_nothing",
     {{op::drop, ":1.7", 0, true, false}, {op::add, ":1.5", 0, true, true}, {op::drop, ":1.7", 0, true, true}}},
};

void PrintTo(const inhibit_case& c, std::ostream* out) { *out << c.name; }

class screensaver_inhibits_table : public testing::TestWithParam<inhibit_case> {};

TEST_P(screensaver_inhibits_table, holds_as_the_steps_say) {
    idle::screensaver_inhibits inhibits;
    std::vector<std::uint32_t> cookies;
    std::set<std::uint32_t> given;
    std::map<std::string, std::set<std::uint32_t>> live;  // each caller's cookies not given back
    for (std::size_t i = 0; i < GetParam().steps.size(); ++i) {
        const step& s = GetParam().steps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        switch (s.what) {
        case op::add:
            cookies.push_back(inhibits.add(s.caller));
            EXPECT_NE(cookies.back(), 0u);
            EXPECT_TRUE(given.insert(cookies.back()).second) << "a cookie given twice";
            live[s.caller].insert(cookies.back());
            break;
        case op::remove: {
            const std::uint32_t cookie = s.cookie_of < 0 ? 999 : cookies.at(s.cookie_of);
            EXPECT_EQ(inhibits.remove(cookie, s.caller), s.accepted);
            if (s.accepted) live[s.caller].erase(cookie);
            break;
        }
        case op::drop: {
            // Each of the caller's inhibits ends, by its cookie.
            const std::vector<std::uint32_t> dropped = inhibits.drop_caller(s.caller);
            EXPECT_EQ(std::set<std::uint32_t>(dropped.begin(), dropped.end()), live[s.caller]);
            EXPECT_EQ(dropped.size(), live[s.caller].size());
            live.erase(s.caller);
            break;
        }
        }
        EXPECT_EQ(inhibits.any(), s.held_after);
    }
}

INSTANTIATE_TEST_SUITE_P(, screensaver_inhibits_table, testing::ValuesIn(cases),
                         [](const auto& each) { return std::string(each.param.name); });

// Past the last 32-bit cookie the count wraps, over 0, which callers take for no cookie.
TEST(screensaver_inhibits, cookies_wrap_past_zero) {
    idle::screensaver_inhibits inhibits(UINT32_MAX - 1);
    EXPECT_EQ(inhibits.add(":1.5"), UINT32_MAX);
    EXPECT_EQ(inhibits.add(":1.5"), 1u);
    EXPECT_TRUE(inhibits.remove(UINT32_MAX, ":1.5"));
    EXPECT_TRUE(inhibits.remove(1, ":1.5"));
}

}  // namespace
