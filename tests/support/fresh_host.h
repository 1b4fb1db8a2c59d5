#pragma once
// Every host test and fuzz input starts as a fresh process would: the host's state at its initial
// values and an empty script of the scripted seam.
#include "host/entry_and_modes.h"
#include "host/input_handling.h"
#include "host/password_hooks.h"
#include "host/window_and_loop.h"
#include "support/scripted_platform.h"

inline void fresh_host() {
    scripted::reset();
    instance_handle = 0;
    older_family = false;
    saver_window = 0;
    preview_mode = false;
    saved_cursor = {0, 0};
    ime_library = 0;
    associate_context_entry = nullptr;
    saved_input_context = 0;
    quit_posted = false;
    password_library = 0;
    verify_password_entry = nullptr;
    close_confirmed = 0;
    checking_password = false;
    last_check_tick = never_checked;
}
