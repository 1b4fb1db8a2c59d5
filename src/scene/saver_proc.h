#pragma once
#include <cstdint>

#include "cameras/ball_camera.h"
#include "host/saver_procedure.h"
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

// saver_proc, which the host declares (host/saver_procedure.h), is defined with these: it handles
// creation, timer ticks and destruction, and hands every other message to default_saver_proc.
void create_gl_context(platform::window_handle window);
void setup_projection();

// Saver procedure state, one per process, zero until creation.
extern platform::rectangle client_rect;
extern std::int32_t client_width;
extern std::int32_t client_height;
extern platform::device_context device_context;
extern platform::gl_context gl_context;
extern scene* current_scene;
