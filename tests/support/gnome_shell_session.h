#pragma once
// A headless GNOME Shell of the test's own: mutter_session's ground (a user, a session bus,
// RemoteDesktop input) with a stand-in system bus, which the shell will not start without, and
// screenshots through org.gnome.Shell.Screenshot. The shell starts in the Activities overview, as
// it does after a login; the session leaves it, and a test that wants it opens it again.
#include <optional>
#include <string>
#include <vector>

#include "support/mutter_session.h"

namespace e2e {

class gnome_shell_session : public mutter_session {
public:
    explicit gnome_shell_session(const std::string& user_name, const std::vector<monitor_size>& sizes = {{1920, 1080}});

    // The output's part of the screen, in its pixels, or nothing when the shell took no picture.
    std::optional<picture> shot(const std::string& output) const override;
    // Opens or leaves the overview (the shell's OverviewActive), returning once it says so.
    void show_overview(bool shown) const;
    bool overview_shown() const;

private:
    mutable int shots = 0;
};

}  // namespace e2e
