#pragma once
// Process entry and the mode switch of the command line.
#include <cstdint>

#include "platform/platform.h"

extern platform::instance_handle instance_handle;
extern bool older_family;

[[noreturn]] void saver_entry();
std::int32_t saver_main(platform::instance_handle instance, const char* tail);
std::uint32_t parse_window_handle(const char* text);
std::int32_t show_config_dialog(platform::window_handle parent);
std::intptr_t config_dialog_proc(platform::window_handle dialog, std::uint32_t message, platform::wparam wparam,
                                 platform::lparam lparam);
