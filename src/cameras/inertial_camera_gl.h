#pragma once
#include <cstdint>

#include "cameras/camera_gl.h"

// A look-at camera whose heading turns with a bounded acceleration and velocity per tick.
class inertial_camera_gl : public camera_gl {
public:
    virtual void update(std::int32_t width, std::int32_t height) = 0;

    // Advances the heading by one tick.
    void integrate();

    // Both rates start at rest.
    double yaw_acceleration = 0.0;
    double yaw_velocity = 0.0;

protected:
    // Never deleted through a base pointer: the camera is only ever a member of the scene.
    ~inertial_camera_gl() = default;
};
