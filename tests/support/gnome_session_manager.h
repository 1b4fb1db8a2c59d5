#pragma once
// GNOME's session manager (gnome-session-binary, built-in management) of the test's own, on the
// test's session bus, with a session of no components: org.gnome.SessionManager and nothing else.
// It will not start without a system bus, so a second private bus stands in for one.
#include <string>

#include "support/private_bus.h"
#include "support/processes.h"

namespace e2e {

class gnome_session_manager {
public:
    // Returns once the session manager is on the bus; running() says whether it got there.
    explicit gnome_session_manager(const private_bus& session);
    ~gnome_session_manager();
    gnome_session_manager(const gnome_session_manager&) = delete;
    gnome_session_manager& operator=(const gnome_session_manager&) = delete;

    bool running() const { return ready; }
    // Ends it at once (SIGKILL), as a session manager that crashed.
    void kill();

private:
    private_bus system;
    std::string folder;
    process manager;
    bool ready = false;
};

}  // namespace e2e
