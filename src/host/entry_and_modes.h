#pragma once
// Process entry and the mode switch of the command line.
#include <cstdint>

#include "platform/platform.h"

extern platform::instance_handle instance_handle;
extern bool older_family;

[[noreturn]] void saver_entry();
std::int32_t saver_main(platform::instance_handle instance, const char* tail);
// The leading decimal digits of text, accumulated modulo 2^N in an unsigned Handle of N bits.
// Compared as signed, so bytes 0x80 and above end the number.
template <typename Handle>
Handle parse_decimal_handle(const char* text) {
    Handle value = 0;
    for (signed char digit = static_cast<signed char>(*text); digit >= '0' && digit <= '9';
         digit = static_cast<signed char>(*++text)) {
        value = static_cast<Handle>(value * 10 + static_cast<Handle>(digit - '0'));
    }
    return value;
}
// A window handle of the command line, as wide as the platform's handles: a 32-bit build reads
// it modulo 2^32, and a 64-bit build keeps a handle above 2^32 whole.
platform::window_handle parse_window_handle(const char* text);
std::int32_t show_config_dialog(platform::window_handle parent);
std::intptr_t config_dialog_proc(platform::window_handle dialog, std::uint32_t message, platform::wparam wparam,
                                 platform::lparam lparam);
