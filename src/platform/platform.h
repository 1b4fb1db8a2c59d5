#pragma once
// The seam between the saver and a window system. Each backend (win32/, x11/, wayland/,
// offscreen/, and the scripted one of the tests) implements every operation declared here, each
// in its own way; the Linux ones share what is alike in posix/ and linux/. Nothing outside a
// backend's folder knows which one it is linked with. docs/architecture.md draws the layers,
// lists each backend's file for each concern and follows one message and one timer tick through
// them.
//
// Handles are opaque integers; 0 always means "none".
#include <cstdint>

namespace platform {

using window_handle = std::uintptr_t;
using instance_handle = std::uintptr_t;
using module_handle = std::uintptr_t;
using device_context = std::uintptr_t;
using gl_context = std::uintptr_t;
using input_context = std::uintptr_t;
using entry_point = void*;

using wparam = std::uintptr_t;
using lparam = std::intptr_t;
using lresult = std::intptr_t;

// The saver's window procedure. A backend calls it for every message of the saver window.
using window_procedure = lresult (*)(window_handle, std::uint32_t message, wparam, lparam);

struct rectangle {
    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;
};

struct point {
    std::int32_t x;
    std::int32_t y;
};

struct message {
    window_handle window;
    std::uint32_t number;
    wparam w;
    lparam l;
};

// --- Process and command line -------------------------------------------------------------
const char* command_line();                    // the raw command line, program name first
const char* next_character(const char* text);  // one character further in the ANSI code page
instance_handle own_instance();
void enable_heap_termination_on_corruption();  // skipped where the platform lacks it
void init_common_controls();
bool older_family();  // the platform reports the Windows 9x family
[[noreturn]] void exit_process(std::int32_t code);
// Runs body(context) under a guard for processor exceptions. Returns false when an exception
// escaped body and the platform's unhandled-exception filter asked for the handler to run.
bool run_guarded(void (*body)(void*), void* context);

// --- Windows and messages -----------------------------------------------------------------
struct window_class {
    std::uint32_t style;
    window_procedure procedure;
    instance_handle instance;
    std::uint32_t icon_resource;  // loaded from the instance; may not exist
    const char* name;
};
bool register_window_class(const window_class& description);
window_handle create_window(std::uint32_t ex_style, const char* class_name, const char* title, std::uint32_t style,
                            std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                            window_handle parent, instance_handle instance);
window_handle find_window(const char* class_name, const char* title);
bool is_window(window_handle window);
void set_foreground_window(window_handle window);
window_handle foreground_window();
window_handle parent_window(window_handle window);
rectangle client_rectangle(window_handle window);
std::int32_t system_metric(std::int32_t index);
rectangle screen_clip_box();
// A dialog procedure answers 0 for a message it does not handle.
using dialog_procedure = std::intptr_t (*)(window_handle, std::uint32_t message, wparam, lparam);
// Runs a modal dialog from the instance's template with initial parameter 0; returns its result,
// -1 when the template is missing.
std::int32_t show_dialog(instance_handle instance, std::uint32_t template_id, window_handle parent,
                         dialog_procedure procedure);

bool get_message(message& out);  // false for the quit message
void translate_message(const message& m);
lresult dispatch_message(const message& m);
void post_message(window_handle window, std::uint32_t number, wparam w, lparam l);
lresult send_message(window_handle window, std::uint32_t number, wparam w, lparam l);
// Removes at most one pending message of the window within [first, last], without yielding.
bool peek_remove_message(window_handle window, std::uint32_t first, std::uint32_t last);
void post_quit_message(std::int32_t code);
// The value carried by the quit message, the same on every platform.
inline std::intptr_t quit_code(const message& quit) { return static_cast<std::intptr_t>(quit.w); }
lresult default_window_procedure(window_handle window, std::uint32_t number, wparam w, lparam l);
void set_timer(window_handle window, std::uintptr_t id, std::uint32_t milliseconds);
void kill_timer(window_handle window, std::uintptr_t id);

// --- Cursor ------------------------------------------------------------------------------
point cursor_position();
void hide_cursor();

// --- Time and threads ------------------------------------------------------------------------
std::uint32_t tick_count();                // milliseconds, wraps at 2^32
std::uint64_t system_time_as_file_time();  // UTC, 100 ns intervals since 1601-01-01
void sleep(std::uint32_t milliseconds);
void start_thread(void (*body)());  // runs at once; never joined

// --- Optional modules and the registry ------------------------------------------------------
module_handle loaded_module(const char* name);  // only if the process has it loaded already
module_handle load_module(const char* name);
void free_module(module_handle module);
entry_point module_entry(module_handle module, const char* name);
// Calls through entries found by name, with the platform's calling convention for each.
input_context call_associate_context(entry_point entry, window_handle window, input_context context);
std::int32_t call_verify_password(entry_point entry, window_handle window);
void call_change_password(entry_point entry, const char* provider, window_handle parent);

enum class registry_read { no_key, failed, ok };
// Reads a 32-bit value below HKEY_CURRENT_USER into word (4 bytes at most; shorter values
// leave the upper bytes as they were).
registry_read read_user_registry_word(const char* subkey, const char* value, std::uint32_t& word);
void set_screen_saver_running(bool on);

// --- OpenGL -------------------------------------------------------------------------------
device_context get_device_context(window_handle window);
void release_device_context(window_handle window, device_context dc);
// Gives the device context a double-buffered RGBA pixel format with destination alpha.
void set_gl_pixel_format(device_context dc);
gl_context create_gl_context(device_context dc);
void make_gl_current(device_context dc, gl_context context);  // 0, 0 releases
void delete_gl_context(gl_context context);
void swap_buffers(device_context dc);

}  // namespace platform
