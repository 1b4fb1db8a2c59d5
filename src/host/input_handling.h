#pragma once
// The two host layers around saver_proc: saver_window_proc is the window procedure of the
// saver's class; default_saver_proc is where saver_proc sends what it does not handle.
#include <cstdint>

#include "platform/platform.h"

inline constexpr std::uint32_t mouse_move_threshold = 4;  // city-block pixels that do not close

extern platform::point saved_cursor;
extern platform::module_handle ime_library;
extern platform::entry_point associate_context_entry;
extern platform::input_context saved_input_context;
extern bool quit_posted;

platform::lresult saver_window_proc(platform::window_handle window, std::uint32_t message, platform::wparam wparam,
                                    platform::lparam lparam);
platform::lresult default_saver_proc(platform::window_handle window, std::uint32_t message, platform::wparam wparam,
                                     platform::lparam lparam);
