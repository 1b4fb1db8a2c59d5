#pragma once
// Where the desktop's own blank times are read: GNOME's through `gsettings` (whichever backend the
// session's GSettings uses), Plasma's from its power-management file. Each only in a session of
// that desktop (XDG_CURRENT_DESKTOP), since a machine with both installed has the settings of both.
#include <vector>

#include "programs/idle/shared/desktop_blank.h"

namespace idle {

std::vector<desktop_blank> read_desktop_blanks();

}  // namespace idle
