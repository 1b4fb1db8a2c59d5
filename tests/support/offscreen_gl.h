#pragma once
#include <cstdint>

#include "platform/platform.h"

// A real GL context (Mesa's OSMesa) on an offscreen window of the given size, made through the
// same seam operations as the saver's own, and current for the object's life.
class offscreen_gl {
public:
    offscreen_gl(std::int32_t width, std::int32_t height);
    ~offscreen_gl();
    offscreen_gl(const offscreen_gl&) = delete;
    offscreen_gl& operator=(const offscreen_gl&) = delete;

    platform::window_handle window;
    platform::device_context dc;
    platform::gl_context context;
};
