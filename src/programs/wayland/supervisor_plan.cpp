/*
 * Pure decisions over plain values, with no process or connection touched.
 */
#include "programs/wayland/supervisor_plan.h"

#include <algorithm>

namespace supervisor {

changes follow(const running& children, const std::vector<wayland::output_description>& outputs) {
    changes c;
    running kept;
    for (const auto& [name, output] : children) {
        // Whole descriptions are compared, so an output whose size or scale changed counts as
        // gone. Its name then lands in both to_end and to_start.
        if (std::find(outputs.begin(), outputs.end(), output) == outputs.end()) {
            c.to_end.push_back(name);
        } else {
            kept.emplace(name, output);
        }
    }
    for (const wayland::output_description& output : outputs) {
        if (!kept.contains(output.name)) c.to_start.push_back(output);
    }
    return c;
}

verdict judge_end(bool was_being_ended, const std::optional<std::string>& own_output, bool present) {
    // A child that was being ended, or that is not a running one, changes nothing.
    if (was_being_ended || !own_output) return verdict::nothing;
    return present ? verdict::end_saver : verdict::forget;
}

}  // namespace supervisor
