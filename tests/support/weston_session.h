#pragma once
// weston 10, headless with the pixman renderer (weston.sh), one output, "headless", WIDTH by
// HEIGHT in surface coordinates at the scale given, so WIDTH x SCALE by HEIGHT x SCALE pixels. It has no layer shell
// and no seat (the headless backend has no input), so a test ends the saver with a signal; weston-screenshooter gives
// its screenshots.
#include <optional>
#include <string>
#include <vector>

#include "support/compositor_session.h"

namespace e2e {

class weston_session : public compositor_session {
public:
    explicit weston_session(const std::string& user, int width = 1920, int height = 1080, int scale = 1);

    std::vector<desktop_output> outputs() const override { return {made}; }
    // The whole desktop, which is the one output.
    std::optional<picture> shot(const std::string& output) const override;
    bool offers_layer_shell() const override { return false; }

private:
    desktop_output made;
};

}  // namespace e2e
