/*
 * Parses the saver's command line and runs the saver window, a preview inside a given parent, the
 * settings dialog or, on the older family, the password change. saver_entry skips the program name
 * and passes the tail to saver_main. saver_main sets the instance and family globals before
 * dispatch_switch reads them, and runs the dispatch through platform::run_guarded; when that call
 * fails, the running flag is cleared and -1 is returned.
 */
#include "host/entry_and_modes.h"

#include "host/password_hooks.h"
#include "host/window_and_loop.h"

// Set by saver_main before dispatch: show_config_dialog reads the handle, dispatch_switch reads
// the family.
platform::instance_handle instance_handle = 0;
bool older_family = false;

namespace {

// The resources hold no template 2003: the saver has no settings, and the call fails with -1.
constexpr std::uint32_t config_dialog_template = 2003;

// Read as unsigned so that bytes of 0x80 and above compare above ' ' and count as part of a word.
unsigned char byte_at(const char* text) { return static_cast<unsigned char>(*text); }

const char* skip_spaces(const char* text) {
    while (*text == ' ') {
        ++text;
    }
    return text;
}

// A missing, zero or dead handle gives way to the foreground window.
platform::window_handle parent_or_foreground(platform::window_handle handle) {
    if (handle != 0 && platform::is_window(handle)) {
        return handle;
    }
    return platform::foreground_window();
}

// Spaces, dashes and slashes are skipped any number of times; the first other character decides
// and the rest of the word is ignored, so "/scr" runs the saver. An empty tail opens the settings
// with no parent.
std::int32_t dispatch_switch(const char* tail) {
    const char* at = tail;
    for (;;) {
        switch (static_cast<signed char>(*at)) {
        case '\0':
            return show_config_dialog(0);
        case ' ':
        case '-':
        case '/':
            ++at;
            break;
        case 's':
        case 'S':
            return run_saver_window(0);
        case 'p':
        case 'P':
        case 'l':
        case 'L': {
            // The handle may follow spaces; a zero or dead handle gives -1 and no window.
            const platform::window_handle handle = parse_window_handle(skip_spaces(at + 1));
            if (handle == 0 || !platform::is_window(handle)) {
                return -1;
            }
            return run_saver_window(handle);
        }
        case 'c':
        case 'C': {
            ++at;
            // The handle is read only right after a colon, so "c 1234" gives 0 and the foreground
            // window becomes the parent.
            const platform::window_handle handle = *at == ':' ? parse_window_handle(at + 1) : 0;
            return show_config_dialog(parent_or_foreground(handle));
        }
        case 'a':
        case 'A':
            // Only on the older family; the result is 0 whatever change_password does.
            if (!older_family) {
                return -1;
            }
            change_password(parent_or_foreground(parse_window_handle(skip_spaces(at + 1))));
            return 0;
        default:
            return -1;
        }
    }
}

struct guarded_dispatch {
    const char* tail;
    std::int32_t result;
};

void run_dispatch(void* context) {
    auto* dispatch = static_cast<guarded_dispatch*>(context);
    dispatch->result = dispatch_switch(dispatch->tail);
}

}  // namespace

void saver_entry() {
    const char* at = platform::command_line();
    // A quoted program name is skipped to its closing quote or to the end; an unquoted one up to
    // the first byte at or below a space.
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
    // Then every byte at or below a space before the switches, control characters included.
    while (byte_at(at) != 0 && byte_at(at) <= ' ') {
        at = platform::next_character(at);
    }
    platform::exit_process(saver_main(platform::own_instance(), at));
}

std::int32_t saver_main(platform::instance_handle instance, const char* tail) {
    platform::enable_heap_termination_on_corruption();
    platform::init_common_controls();
    instance_handle = instance;
    older_family = platform::older_family();
    guarded_dispatch dispatch{tail, 0};
    // The dispatch result is returned only when the guarded run succeeded.
    if (!platform::run_guarded(run_dispatch, &dispatch)) {
        set_saver_running(false);
        return -1;
    }
    return dispatch.result;
}

platform::window_handle parse_window_handle(const char* text) {
    return parse_decimal_handle<platform::window_handle>(text);
}

std::int32_t show_config_dialog(platform::window_handle parent) {
    return platform::show_dialog(instance_handle, config_dialog_template, parent, config_dialog_proc);
}

// Handles no message: every call answers 0.
std::intptr_t config_dialog_proc(platform::window_handle, std::uint32_t, platform::wparam, platform::lparam) {
    return 0;
}
