#pragma once
// KWin 5.27, KDE Plasma's compositor, on its virtual (headless) backend with the QPainter
// compositor (kwin.sh): OUTPUTS outputs side by side, Virtual-0, Virtual-1, ..., each WIDTH by
// HEIGHT in surface coordinates at the scale given, so WIDTH x SCALE by HEIGHT x SCALE pixels.
// It offers the layer shell, the fractional scale and the viewporter, but no screenshots under
// QPainter and no virtual input: a test ends the saver with a signal and reads what was drawn
// from the protocol (WAYLAND_DEBUG).
#include <optional>
#include <string>
#include <vector>

#include "support/compositor_session.h"

namespace e2e {

class kwin_session : public compositor_session {
public:
    explicit kwin_session(const std::string& user, int outputs = 1, int width = 1920, int height = 1080,
                          double scale = 1);

    std::vector<desktop_output> outputs() const override { return made; }
    std::optional<picture> shot(const std::string&) const override { return std::nullopt; }
    bool offers_layer_shell() const override { return true; }

private:
    std::vector<desktop_output> made;
};

}  // namespace e2e
