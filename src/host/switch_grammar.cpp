/*
 * Parses the command line in two steps without acting on it. command_tail skips the program name,
 * quoted or bare, and the blanks after it. read_switch skips separators and maps the first letter
 * to a mode. Example: `"C:\a b\x.scr" /p 123` gives the tail "/p 123", then preview with
 * after_letter at " 123".
 */
#include "host/switch_grammar.h"

#include "platform/platform.h"

namespace {

// Read unsigned, so bytes of 0x80 and above count as name characters, never as blanks.
unsigned char byte_at(const char* text) { return static_cast<unsigned char>(*text); }

}  // namespace

const char* command_tail(const char* command_line) {
    const char* at = command_line;
    // A quoted name ends at its closing quote, or at the end of the string when the quote is
    // unclosed.
    if (byte_at(at) == '"') {
        do {
            at = platform::next_character(at);
        } while (byte_at(at) != '"' && byte_at(at) != 0);
        if (byte_at(at) == '"') {
            at = platform::next_character(at);
        }
    } else if (byte_at(at) > ' ') {
        while (byte_at(at) > ' ') {
            at = platform::next_character(at);
        }
    }
    while (byte_at(at) != 0 && byte_at(at) <= ' ') {
        at = platform::next_character(at);
    }
    return at;
}

switch_reading read_switch(const char* tail) {
    const char* at = tail;
    for (;;) {
        // The signed cast makes bytes of 0x80 and above negative, so they fall to refused.
        switch (static_cast<signed char>(*at)) {
        case '\0':
            return {saver_switch::configure_without_parent, at};
        case ' ':
        case '-':
        case '/':
            ++at;
            break;
        case 's':
        case 'S':
            return {saver_switch::full_screen, at + 1};
        case 'p':
        case 'P':
        case 'l':
        case 'L':
            return {saver_switch::preview, at + 1};
        case 'c':
        case 'C':
            return {saver_switch::configure, at + 1};
        case 'a':
        case 'A':
            return {saver_switch::change_password, at + 1};
        default:
            return {saver_switch::refused, at};
        }
    }
}
