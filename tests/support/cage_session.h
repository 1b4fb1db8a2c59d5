#pragma once
// cage, the kiosk compositor (cage.sh), headless as the test's sway is and with the same tools,
// running one program full screen on its one output, HEADLESS-1 (1280x720); cage has no layer
// shell, so a saver's /s takes the full-screen toplevel, as on GNOME. It offers no virtual
// keyboard or pointer either: a test ends the program with a signal.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "support/sway_session.h"

namespace e2e {

class cage_session : public sway_session {
public:
    cage_session(const std::string& user, const std::vector<std::string>& program);

    void signal_program(int number) const;
    // The program's status once cage has ended with it, within the limit.
    std::optional<int> program_status(std::chrono::seconds limit = 60s);
    bool offers_layer_shell() const override { return false; }
};

}  // namespace e2e
