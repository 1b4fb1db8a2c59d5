#pragma once
// A scripted window system behind the seam, for the host's tests. Each call the host makes is
// recorded as a line such as "post_message(90,0x10,0,0)" (message numbers and styles in hex,
// everything else in decimal), and answered from the script. Left out of the record, being many:
// next_character, get_message and dispatch_message (what they deliver shows where it arrives).
// start_thread records its call and does not run the body.
//
// It keeps a small world of its own: windows created through it get the procedure of their
// class and receive WM_CREATE from create_window; the default handling of WM_CLOSE destroys the
// window (WM_DESTROY, then WM_NCDESTROY); posted messages queue up for get_message, which hands
// out the quit message only once the queue is empty, as the platform does.
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace scripted {

// Thrown from the call named in script::fault_at, as a processor exception would escape it;
// run_guarded catches it and reports that the handler should run.
struct processor_fault {};

// Thrown by exit_process, so that a test can see the exit code.
struct process_exit {
    std::int32_t code;
};

// What get_message answers as the quit value when the script has run out of messages.
inline constexpr std::intptr_t queue_exhausted = -999;

struct script {
    // Process
    std::string command_line = "vellomar.scr";
    platform::instance_handle instance = 0x400000;
    bool older_family = false;
    std::string fault_at;

    // Windows
    bool class_registers = true;
    platform::window_handle new_window = 0;  // what create_window makes; 0 fails
    platform::window_handle found_window = 0;
    std::set<platform::window_handle> live_windows;
    std::map<platform::window_handle, platform::window_handle> parents;
    std::map<platform::window_handle, platform::rectangle> client_rectangles;
    std::map<std::int32_t, std::int32_t> metrics;
    platform::rectangle clip_box{0, 0, 0, 0};
    platform::window_handle foreground = 0;
    std::int32_t dialog_result = -1;
    std::deque<platform::message> queue;
    std::optional<std::intptr_t> quit;     // a pending quit message and its value
    platform::lresult default_result = 0;  // of the default handling, WM_CLOSE aside

    // Cursor and time: each query takes the next value; the last one stays.
    std::deque<platform::point> cursor_positions;
    std::deque<std::uint32_t> ticks;
    std::uint64_t file_time = 0;

    // Modules, entries and the registry
    std::map<std::string, platform::module_handle> loaded_modules;    // loaded before the saver ran
    std::map<std::string, platform::module_handle> loadable_modules;  // found by load_module
    std::map<std::string, std::set<std::string>> entries;             // module name: entry names
    platform::input_context attached_input_context = 0;
    platform::registry_read registry = platform::registry_read::no_key;
    std::uint32_t registry_value = 0;
    unsigned registry_bytes = 4;  // fewer leave the word's upper bytes as they were
    // The password question; may dispatch messages itself, as the platform's dialog does.
    std::function<std::int32_t(platform::window_handle)> verify = [](platform::window_handle) { return 1; };

    // For the fuzzers, which draw the world's answers as the host runs. observe sees each line
    // as it is recorded; idle runs while get_message finds the queue empty, may deliver or queue
    // messages, and answers false when it has nothing more (then the quit message comes).
    std::function<void(std::string_view line)> observe;
    std::function<bool()> idle;
};

// What the host handed over, kept for inspection.
struct observed {
    std::optional<platform::window_class> registered;
    std::string registered_name;
    platform::dialog_procedure dialog = nullptr;
};

script& setup();  // the script of the current test
const observed& seen();
void reset();  // a fresh script, world and record

void record(std::string line);
const std::vector<std::string>& calls();
// The recorded calls whose name (the text before '(') is one of names, in order.
std::vector<std::string> calls_of(std::initializer_list<std::string_view> names);
std::size_t count_of(std::string_view name);

std::string hex(std::uint64_t value);

// A live window of the scripted world, as if created with procedure for its class.
void add_window(platform::window_handle window, platform::window_procedure procedure,
                platform::window_handle parent = 0);
// The window's procedure in the scripted world, or nullptr.
platform::window_procedure procedure_of(platform::window_handle window);

}  // namespace scripted
