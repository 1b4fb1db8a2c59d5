#pragma once
#include <cstdint>

#include "cameras/ball_camera.h"
#include "overlap/circles.h"
#include "platform/platform.h"

// The one record of the picture: the overlap image, the camera and the view size.
struct scene {
    scene();

    circles image;
    ball_camera camera;
    std::int32_t viewport_width;
    std::int32_t viewport_height;
};

// The id of the timer that saver_proc sets on creation and kills on destruction; each of its
// ticks (WM_TIMER) draws one frame.
inline constexpr std::uintptr_t frame_timer = 1;

// The program's own message procedure: creation, timer ticks and destruction; every other
// message goes to default_saver_proc.
platform::lresult saver_proc(platform::window_handle window, std::uint32_t message, platform::wparam wparam,
                             platform::lparam lparam);

void create_gl_context(platform::window_handle window);
void setup_projection();

// Saver procedure state, one per process, zero until creation.
extern platform::rectangle client_rect;
extern std::int32_t client_width;
extern std::int32_t client_height;
extern platform::device_context device_context;
extern platform::gl_context gl_context;
extern scene* current_scene;
