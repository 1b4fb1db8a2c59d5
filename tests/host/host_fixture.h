#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "host/entry_and_modes.h"
#include "host/input_handling.h"
#include "host/password_hooks.h"
#include "host/window_and_loop.h"
#include "platform/messages.h"
#include "support/fresh_host.h"
#include "support/scripted_platform.h"

// Every test starts as a fresh process would: host state at its initial values and an empty
// script on the newer family.
class host_test : public ::testing::Test {
protected:
    void SetUp() override { fresh_host(); }
};

// The lines the scripted seam records, written out for expectations.
inline std::string message_line(const char* name, platform::window_handle window, std::uint32_t message,
                                platform::wparam wparam = 0, platform::lparam lparam = 0) {
    return std::string(name) + "(" + std::to_string(window) + "," + scripted::hex(message) + "," +
           std::to_string(wparam) + "," + std::to_string(lparam) + ")";
}
inline std::string posted(platform::window_handle window, std::uint32_t message, platform::wparam wparam = 0,
                          platform::lparam lparam = 0) {
    return message_line("post_message", window, message, wparam, lparam);
}
inline std::string to_saver_proc(platform::window_handle window, std::uint32_t message, platform::wparam wparam = 0,
                                 platform::lparam lparam = 0) {
    return message_line("saver_proc", window, message, wparam, lparam);
}
inline std::string defaulted(platform::window_handle window, std::uint32_t message, platform::wparam wparam = 0,
                             platform::lparam lparam = 0) {
    return message_line("default_window_procedure", window, message, wparam, lparam);
}
