#pragma once
// The program's own message procedure. saver_window_proc hands it every message of the saver
// window, and it hands what it does not handle to default_saver_proc. The host declares it and
// each program defines it: the saver's is scene/saver_proc.cpp, the host tests' a recording one.
#include <cstdint>

#include "platform/platform.h"

platform::lresult saver_proc(platform::window_handle window, std::uint32_t message, platform::wparam wparam,
                             platform::lparam lparam);
