#pragma once
// The saver window, full screen or as a preview child, and the thread's message loop.
#include <cstdint>

#include "platform/platform.h"

extern platform::window_handle saver_window;  // stays set after the window is destroyed
extern bool preview_mode;                     // set before creation, never reset

// No parent means full screen. Returns the quit message's value, or 0 when nothing ran.
std::int32_t run_saver_window(platform::window_handle parent);
