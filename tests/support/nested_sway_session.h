#pragma once
// A sway whose outputs are windows on another, headless sway of its own (wlroots' Wayland
// backend): closing an output's window takes the output away for good, wl_output and all, as
// unplugging a monitor does. A headless output of sway 1.7 cannot go: `output … disable` keeps it
// and its wl_output, and `output … unplug` came with sway 1.8.
#include <string>

#include "support/sway_session.h"

namespace e2e {

// The host comes first, so that the nested sway, a base class too, can connect to it.
struct sway_host {
    explicit sway_host(const std::string& user);
    sway_session host;
};

class nested_sway_session : private sway_host, public sway_session {
public:
    // The first output, WL-1, of the given size.
    nested_sway_session(const std::string& user, int width, int height);
    // Closes the output's window on the host; returns once the nested sway lists the output no more.
    void unplug(const std::string& output);
};

}  // namespace e2e
