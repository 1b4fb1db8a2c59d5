#pragma once
// The supervisor's decisions, apart from its processes and its compositor: which children to
// start and end for the outputs there are, and what a child's end means.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/wayland/wayland_backend.h"

namespace supervisor {

// The outputs whose children run, as each output was when its child started.
using running = std::map<std::string, wayland::output_description>;

struct changes {
    std::vector<std::string> to_end;  // by output name
    std::vector<wayland::output_description> to_start;
};

// An output that went, or changed its size or scale, loses its child; one without a child gets
// one (after the end of the old one, for an output that changed: the scene fits the size its
// window had at creation).
changes follow(const running& children, const std::vector<wayland::output_description>& outputs);

// What a child's end means.
enum class verdict {
    nothing,    // a child that was being ended, or not one of the running ones
    forget,     // its output has just gone: the child went with it, the others run on
    end_saver,  // it ended of its own accord (on input): the others end, with its status
};
// own_output: the output of the running child that ended, if it is one; present: whether that
// output is still there.
verdict judge_end(bool was_being_ended, const std::optional<std::string>& own_output, bool present);

}  // namespace supervisor
