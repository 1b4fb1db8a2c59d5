// The Wayland supervisor's decisions without a compositor: the children it starts and ends as
// outputs come, go and change, and what a child's end means.
#include <gtest/gtest.h>

#include "programs/wayland/supervisor_plan.h"

namespace {

using supervisor::changes;
using supervisor::running;
using supervisor::verdict;
using wayland::output_description;

const output_description first{"HEADLESS-1", 800, 600, 1};
const output_description second{"HEADLESS-2", 640, 480, 1};

std::vector<std::string> names(const std::vector<output_description>& outputs) {
    std::vector<std::string> result;
    result.reserve(outputs.size());
    for (const output_description& o : outputs) result.push_back(o.name);
    return result;
}

TEST(supervisor_plan, children_start_end_and_restart_as_the_outputs_come_go_and_change) {
    const struct {
        const char* what;
        running children;
        std::vector<output_description> outputs;
        std::vector<std::string> to_end;
        std::vector<std::string> to_start;
    } cases[] = {
        {"the start, two outputs", {}, {first, second}, {}, {"HEADLESS-1", "HEADLESS-2"}},
        {"the start, no output yet", {}, {}, {}, {}},
        {"nothing changed", {{"HEADLESS-1", first}}, {first}, {}, {}},
        {"an output added", {{"HEADLESS-1", first}}, {first, second}, {}, {"HEADLESS-2"}},
        {"an output removed", {{"HEADLESS-1", first}, {"HEADLESS-2", second}}, {first}, {"HEADLESS-2"}, {}},
        {"every output removed", {{"HEADLESS-1", first}, {"HEADLESS-2", second}}, {}, {"HEADLESS-1", "HEADLESS-2"}, {}},
        {"a new size", {{"HEADLESS-1", first}}, {{"HEADLESS-1", 1024, 768, 1}}, {"HEADLESS-1"}, {"HEADLESS-1"}},
        {"a new scale",
         {{"HEADLESS-1", first}, {"HEADLESS-2", second}},
         {first, {"HEADLESS-2", 640, 480, 2}},
         {"HEADLESS-2"},
         {"HEADLESS-2"}},
    };
    for (const auto& c : cases) {
        const changes decided = supervisor::follow(c.children, c.outputs);
        EXPECT_EQ(decided.to_end, c.to_end) << c.what;
        EXPECT_EQ(names(decided.to_start), c.to_start) << c.what;
    }
    // A new child is given the output as it is now.
    const changes rescaled = supervisor::follow({{"HEADLESS-1", first}}, {{"HEADLESS-1", 800, 600, 2}});
    ASSERT_EQ(rescaled.to_start.size(), 1u);
    EXPECT_EQ(rescaled.to_start.front().scale, 2);
}

TEST(supervisor_plan, a_child_that_ends_ends_the_saver_only_of_its_own_accord_on_an_output_still_there) {
    const struct {
        const char* what = nullptr;
        bool was_being_ended = false;
        std::optional<std::string> own_output;
        bool present = false;
        verdict expected = verdict::nothing;
    } cases[] = {
        {"ended by the supervisor", true, std::nullopt, false, verdict::nothing},
        {"not a running child", false, std::nullopt, false, verdict::nothing},
        {"its output has just gone", false, "HEADLESS-2", false, verdict::forget},
        {"of its own accord, on input", false, "HEADLESS-1", true, verdict::end_saver},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(supervisor::judge_end(c.was_being_ended, c.own_output, c.present), c.expected) << c.what;
    }
}

}  // namespace
