#pragma once
#include <cstdint>

#include "cameras/inertial_camera_gl.h"

// The scene's camera: the eye on a ball around a point half a view height below the image's
// centre, looking at it, its heading wandering under random forcing.
// NOLINTNEXTLINE(cppcoreguidelines-virtual-class-destructor): final, so never deleted through a base
class ball_camera final : public inertial_camera_gl {
public:
    ball_camera();

    // One tick: force(normal01()), integrate(), place_eye(width, height).
    void update(std::int32_t width, std::int32_t height) override;

    void force(double draw);
    void place_eye(std::int32_t width, std::int32_t height);

    double zoom;
};
