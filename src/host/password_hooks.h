#pragma once
// The older family's screen lock: the platform's password question before a close, and the
// change-password mode. Inert on every other platform.
#include <cstdint>

#include "platform/platform.h"

inline constexpr std::uint32_t never_checked = 0xFFFFFFFF;

extern platform::module_handle password_library;
extern platform::entry_point verify_password_entry;  // set only while a password is in use
extern std::int32_t close_confirmed;                 // once nonzero, never cleared
extern bool checking_password;
extern std::uint32_t last_check_tick;

void load_password_hooks();
void unload_password_hooks();
void set_saver_running(bool on);
std::int32_t confirm_close(platform::window_handle window);
void change_password(platform::window_handle parent);
