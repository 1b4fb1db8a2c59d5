#pragma once
// The command line's grammar, read without running anything: where the tail starts after the
// program name, and which mode its switch names. saver_entry and saver_main run what these read;
// the native program asks them before it opens a display, so that both read one grammar.
#include <cstdint>

enum class saver_switch {
    configure_without_parent,  // an empty tail, or separators only
    full_screen,               // s
    preview,                   // p or l
    configure,                 // c
    change_password,           // a
    refused,                   // any other byte
};

struct switch_reading {
    saver_switch mode;
    const char* after_letter;  // the byte after the switch letter; the end of the tail when none
};

// The tail after the program name and the blanks that follow it, stepped through by the seam's
// characters.
const char* command_tail(const char* command_line);
switch_reading read_switch(const char* tail);
