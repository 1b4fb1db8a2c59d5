#pragma once
// The desktop's own screen blanking, which, set to come no later than the saver, hides it: the
// user sees the desktop's black screen and never the saver. GNOME blanks the screen after
// org.gnome.desktop.session idle-delay (seconds; 0 is never); Plasma's power management dims the
// screen and switches it off on timers of its profile (the AC one here): [AC][DimDisplay]
// idleTime in milliseconds and [AC][DPMSControl] idleTime in seconds, in
// ~/.config/powermanagementprofilesrc, where a group that is not there is an action turned off.
// This unit reads what those settings say, apart from where they are read.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace idle {

struct desktop_blank {
    std::string what;  // what the desktop does to the screen: "blanks", "dims", "switches off"
    std::uint64_t milliseconds = 0;
    std::string setting;  // the setting to change, for the user
};

// GNOME's: the answer of `gsettings get org.gnome.desktop.session idle-delay` ("uint32 300");
// none for 0 (never) and for an answer that is not a number of seconds.
std::optional<desktop_blank> gnome_blank(const std::string& answer);

// Plasma's: those of powermanagementprofilesrc's text that are there and not 0.
std::vector<desktop_blank> plasma_blanks(const std::string& text);

// A line for each blank that comes no later than the saver, which shows after saver_seconds.
std::vector<std::string> blank_lines(std::vector<desktop_blank> blanks, std::uint64_t saver_seconds);

}  // namespace idle
