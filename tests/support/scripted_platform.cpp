/*
 * Stands in for the platform layer in tests. Every platform function appends a text line such as
 * "is_window(7)" to one call log, answers from a script that the test fills through setup(), and
 * keeps in observed what the code under test handed it. One static world holds the script,
 * observed, the log and the window procedures, and reset() empties them between tests. Windows
 * exist only as handles with parents and procedures: procedures run at once on send, dispatch,
 * creation and destruction, while post_message feeds the queue that get_message drains.
 */
#include "support/scripted_platform.h"

#include <algorithm>
#include <utility>

#include "platform/messages.h"

namespace scripted {
namespace {

// answers holds what the test scripted, and these functions change it as the fake state moves on;
// handed holds what the code passed in; log has one line per recorded call.
struct world {
    script answers;
    observed handed;
    std::vector<std::string> log;
    std::map<platform::window_handle, platform::window_procedure> procedures;
};

// A function-local static built on first use; it outlives every test, so only reset() separates
// one test's state from the next.
world& current() {
    static world w;
    return w;
}

// Entry points are the interned names themselves: stable addresses that read back as text.
platform::entry_point intern_entry(const std::string& name) {
    // The set never shrinks and std::set nodes never move, so each pointer stays valid and the
    // same name always gives back the same pointer.
    static std::set<std::string> names;
    return const_cast<char*>(names.insert(name).first->c_str());
}

// Reads the pointer back as text, which holds only for entries made by intern_entry; null prints
// as "null".
const char* entry_name(platform::entry_point entry) {
    return entry == nullptr ? "null" : static_cast<const char*>(entry);
}

// Loaded modules are searched before loadable ones, so a handle found in both prints with its
// loaded name; an unknown handle prints as its decimal value.
std::string module_name(platform::module_handle module) {
    for (const auto* modules : {&current().answers.loaded_modules, &current().answers.loadable_modules}) {
        for (const auto& [name, handle] : *modules) {
            if (handle == module) {
                return name;
            }
        }
    }
    return std::to_string(module);
}

// The last value repeats instead of running out: ticks {10, 20} give 10, 20, 20, 20, and so on;
// only an empty deque gives otherwise.
template <typename T>
T take_next(std::deque<T>& values, T otherwise) {
    if (values.empty()) {
        return otherwise;
    }
    T value = values.front();
    if (values.size() > 1) {
        values.pop_front();
    }
    return value;
}

// {"a", "b"} gives "a,b". A comma goes before a part only once the text is no longer empty, so
// {"", "b"} gives "b" and {"a", "", "c"} gives "a,,c".
std::string join(std::initializer_list<std::string> parts) {
    std::string text;
    for (const std::string& part : parts) {
        text += text.empty() ? "" : ",";
        text += part;
    }
    return text;
}

// call("sleep", {"5"}) gives "sleep(5)"; record and calls_of take the name up to the '('.
std::string call(const char* name, std::initializer_list<std::string> arguments) {
    return std::string(name) + "(" + join(arguments) + ")";
}

std::string decimal(std::int64_t value) { return std::to_string(value); }

std::string handle(std::uintptr_t value) { return std::to_string(value); }

// WM_DESTROY and then WM_NCDESTROY reach the procedure while the window is still live, so any
// calls the procedure makes meanwhile still see the window. Only afterwards are the window, its
// procedure and its queued messages removed, so get_message never hands those messages out. The
// window's parent and client rectangle entries stay, and destroy records no call of its own.
void destroy(platform::window_handle window) {
    world& w = current();
    const platform::window_procedure procedure = procedure_of(window);
    if (procedure != nullptr) {
        procedure(window, msg::WM_DESTROY, 0, 0);
        procedure(window, msg::WM_NCDESTROY, 0, 0);
    }
    w.answers.live_windows.erase(window);
    w.procedures.erase(window);
    std::erase_if(w.answers.queue, [window](const platform::message& m) { return m.window == window; });
}

}  // namespace

// Returns the script by reference: tests fill it before running the code, and the fake changes it
// as it goes (queue, live_windows, quit).
script& setup() { return current().answers; }
const observed& seen() { return current().handed; }

void reset() {
    world& w = current();
    w.answers = script{};
    w.handed = observed{};
    w.log.clear();
    w.procedures.clear();
}

// The line is logged, then shown to observe, then checked against fault_at, so a faulting call
// still appears in calls(). A line without '(' is its whole name. fault_at is not cleared here, so
// every later call of that name throws as well.
void record(std::string line) {
    const std::string name = line.substr(0, line.find('('));
    current().log.push_back(std::move(line));
    if (current().answers.observe) {
        current().answers.observe(current().log.back());
    }
    if (!current().answers.fault_at.empty() && name == current().answers.fault_at) {
        throw processor_fault{};
    }
}

const std::vector<std::string>& calls() { return current().log; }

// Keeps the log's order; names are compared whole, so "sleep" does not pick up other calls whose
// names begin with it.
std::vector<std::string> calls_of(std::initializer_list<std::string_view> names) {
    std::vector<std::string> picked;
    for (const std::string& line : current().log) {
        const std::string_view name = std::string_view(line).substr(0, line.find('('));
        if (std::find(names.begin(), names.end(), name) != names.end()) {
            picked.push_back(line);
        }
    }
    return picked;
}

std::size_t count_of(std::string_view name) { return calls_of({name}).size(); }

// The do-while writes at least one digit: 0 gives "0x0" and 255 gives "0xff".
std::string hex(std::uint64_t value) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    do {
        text.insert(text.begin(), digits[value % 16]);
        value /= 16;
    } while (value != 0);
    return "0x" + text;
}

// For windows that the code under test did not create: no WM_CREATE is sent and no client
// rectangle is set, so client_rectangle answers all zeros.
void add_window(platform::window_handle window, platform::window_procedure procedure, platform::window_handle parent) {
    current().answers.live_windows.insert(window);
    current().answers.parents[window] = parent;
    current().procedures[window] = procedure;
}

platform::window_procedure procedure_of(platform::window_handle window) {
    const auto found = current().procedures.find(window);
    return found == current().procedures.end() ? nullptr : found->second;
}

}  // namespace scripted

namespace platform {

using scripted::call;
using scripted::current;
using scripted::decimal;
using scripted::handle;
using scripted::hex;
using scripted::record;

// --- Process and command line ---------------------------------------------------------------
const char* command_line() {
    record("command_line");
    return current().answers.command_line.c_str();
}

instance_handle own_instance() {
    record("own_instance");
    return current().answers.instance;
}

void enable_heap_termination_on_corruption() { record("enable_heap_termination_on_corruption"); }
void init_common_controls() { record("init_common_controls"); }

bool older_family() {
    record("older_family");
    return current().answers.older_family;
}

// The call is logged first, so it shows in calls() even though nothing after the throw runs; the
// test catches process_exit to read the code.
void exit_process(std::int32_t code) {
    record(call("exit_process", {decimal(code)}));
    throw scripted::process_exit{code};
}

// Only processor_fault is caught and turned into false; process_exit and any other exception pass
// through.
bool run_guarded(void (*body)(void*), void* context) {
    record("run_guarded");
    try {
        body(context);
    } catch (const scripted::processor_fault&) {
        return false;
    }
    return true;
}

// --- Windows and messages -------------------------------------------------------------------
bool register_window_class(const window_class& description) {
    record(call("register_window_class", {description.name}));
    // A refused registration is still logged but stores nothing, so every later create_window
    // returns 0.
    if (!current().answers.class_registers) {
        return false;
    }
    current().handed.registered = description;
    current().handed.registered_name = description.name;
    return true;
}

window_handle create_window(std::uint32_t ex_style, const char* class_name, const char* title, std::uint32_t style,
                            std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                            window_handle parent, instance_handle instance) {
    record(call("create_window", {hex(ex_style), class_name, title, hex(style), decimal(x), decimal(y), decimal(width),
                                  decimal(height), handle(parent), handle(instance)}));
    scripted::world& w = current();
    const window_handle window = w.answers.new_window;
    // Only the most recently registered class is kept, so any other class name fails. Every
    // creation hands out the same scripted new_window handle, and 0 there scripts a failure.
    if (window == 0 || !w.handed.registered || w.handed.registered_name != class_name) {
        return 0;
    }
    w.answers.live_windows.insert(window);
    w.answers.parents[window] = parent;
    // try_emplace keeps a rectangle the test scripted for this handle; otherwise the requested
    // size becomes the client area.
    w.answers.client_rectangles.try_emplace(window, rectangle{0, 0, width, height});
    w.procedures[window] = w.handed.registered->procedure;
    // A result of -1 from WM_CREATE aborts creation: the window is destroyed, with its destroy
    // messages, and 0 is returned.
    if (w.handed.registered->procedure(window, msg::WM_CREATE, 0, 0) == -1) {
        scripted::destroy(window);
        return 0;
    }
    return window;
}

window_handle find_window(const char* class_name, const char* title) {
    record(call("find_window", {class_name, title}));
    return current().answers.found_window;
}

bool is_window(window_handle window) {
    record(call("is_window", {handle(window)}));
    return current().answers.live_windows.contains(window);
}

void set_foreground_window(window_handle window) {
    record(call("set_foreground_window", {handle(window)}));
    current().answers.foreground = window;
}

window_handle foreground_window() {
    record("foreground_window");
    return current().answers.foreground;
}

window_handle parent_window(window_handle window) {
    record(call("parent_window", {handle(window)}));
    const auto found = current().answers.parents.find(window);
    return found == current().answers.parents.end() ? 0 : found->second;
}

rectangle client_rectangle(window_handle window) {
    record(call("client_rectangle", {handle(window)}));
    const auto found = current().answers.client_rectangles.find(window);
    return found == current().answers.client_rectangles.end() ? rectangle{0, 0, 0, 0} : found->second;
}

std::int32_t system_metric(std::int32_t index) {
    record(call("system_metric", {decimal(index)}));
    const auto found = current().answers.metrics.find(index);
    return found == current().answers.metrics.end() ? 0 : found->second;
}

rectangle screen_clip_box() {
    record("screen_clip_box");
    return current().answers.clip_box;
}

std::int32_t show_dialog(instance_handle instance, std::uint32_t template_id, window_handle parent,
                         dialog_procedure procedure) {
    record(call("show_dialog", {handle(instance), decimal(template_id), handle(parent)}));
    current().handed.dialog = procedure;
    return current().answers.dialog_result;
}

// Not logged. While the queue is empty, idle is called again as long as it answers true, which
// lets a test post messages between turns; with no idle set, or once idle answers false, an empty
// queue ends the loop.
bool get_message(message& out) {
    scripted::script& answers = current().answers;
    while (answers.queue.empty() && answers.idle && answers.idle()) {}
    if (!answers.queue.empty()) {
        out = answers.queue.front();
        answers.queue.pop_front();
        return true;
    }
    // The scripted quit code, or queue_exhausted when nothing posted a quit, goes out as WM_QUIT's
    // wparam. quit is then cleared, so a later call with an empty queue reports queue_exhausted.
    const std::intptr_t value = answers.quit.value_or(scripted::queue_exhausted);
    answers.quit.reset();
    out = message{0, msg::WM_QUIT, static_cast<wparam>(value), 0};
    return false;
}

void translate_message(const message& m) { record(call("translate_message", {hex(m.number)})); }

lresult dispatch_message(const message& m) {
    const window_procedure procedure = scripted::procedure_of(m.window);
    return procedure == nullptr ? 0 : procedure(m.window, m.number, m.w, m.l);
}

void post_message(window_handle window, std::uint32_t number, wparam w, lparam l) {
    record(call("post_message", {handle(window), hex(number), decimal(static_cast<std::int64_t>(w)), decimal(l)}));
    // The post is logged even for a dead or unknown window, but only a live window gets the
    // message queued.
    if (current().answers.live_windows.contains(window)) {
        current().answers.queue.push_back(message{window, number, w, l});
    }
}

lresult send_message(window_handle window, std::uint32_t number, wparam w, lparam l) {
    record(call("send_message", {handle(window), hex(number), decimal(static_cast<std::int64_t>(w)), decimal(l)}));
    // Runs the procedure before returning; unlike post_message, it checks only whether a procedure
    // is known, not live_windows.
    const window_procedure procedure = scripted::procedure_of(window);
    return procedure == nullptr ? 0 : procedure(window, number, w, l);
}

bool peek_remove_message(window_handle window, std::uint32_t first, std::uint32_t last) {
    record(call("peek_remove_message", {handle(window), hex(first), hex(last)}));
    auto& queue = current().answers.queue;
    // The range is inclusive, and only the first match is removed.
    const auto found = std::find_if(queue.begin(), queue.end(), [&](const message& m) {
        return m.window == window && m.number >= first && m.number <= last;
    });
    if (found == queue.end()) {
        return false;
    }
    queue.erase(found);
    return true;
}

void post_quit_message(std::int32_t code) {
    record(call("post_quit_message", {decimal(code)}));
    current().answers.quit = code;
}

lresult default_window_procedure(window_handle window, std::uint32_t number, wparam w, lparam l) {
    record(call("default_window_procedure",
                {handle(window), hex(number), decimal(static_cast<std::int64_t>(w)), decimal(l)}));
    // WM_CLOSE destroys the window; any other message answers default_result.
    if (number == msg::WM_CLOSE) {
        scripted::destroy(window);
        return 0;
    }
    return current().answers.default_result;
}

void set_timer(window_handle window, std::uintptr_t id, std::uint32_t milliseconds) {
    record(call("set_timer", {handle(window), handle(id), decimal(milliseconds)}));
}

void kill_timer(window_handle window, std::uintptr_t id) { record(call("kill_timer", {handle(window), handle(id)})); }

// --- Cursor ------------------------------------------------------------------------------------
point cursor_position() {
    record("cursor_position");
    return scripted::take_next(current().answers.cursor_positions, point{0, 0});
}

void hide_cursor() { record("hide_cursor"); }

// --- Time and threads --------------------------------------------------------------------------
std::uint32_t tick_count() {
    record("tick_count");
    return scripted::take_next(current().answers.ticks, std::uint32_t{0});
}

std::uint64_t system_time_as_file_time() {
    record("system_time_as_file_time");
    return current().answers.file_time;
}

void sleep(std::uint32_t milliseconds) { record(call("sleep", {decimal(milliseconds)})); }

// The host starts no thread; the body is not run.
void start_thread(void (*)()) { record("start_thread"); }

// --- Optional modules and the registry ----------------------------------------------------------
module_handle loaded_module(const char* name) {
    record(call("loaded_module", {name}));
    const auto found = current().answers.loaded_modules.find(name);
    return found == current().answers.loaded_modules.end() ? 0 : found->second;
}

module_handle load_module(const char* name) {
    record(call("load_module", {name}));
    const auto found = current().answers.loadable_modules.find(name);
    return found == current().answers.loadable_modules.end() ? 0 : found->second;
}

void free_module(module_handle module) { record(call("free_module", {scripted::module_name(module)})); }

entry_point module_entry(module_handle module, const char* name) {
    const std::string owner = scripted::module_name(module);
    record(call("module_entry", {owner, name}));
    const auto found = current().answers.entries.find(owner);
    if (found == current().answers.entries.end() || !found->second.contains(name)) {
        return nullptr;
    }
    return scripted::intern_entry(name);
}

input_context call_associate_context(entry_point entry, window_handle window, input_context context) {
    record(call("call_associate_context", {scripted::entry_name(entry), handle(window), handle(context)}));
    // Stores the new context and returns the one attached before it.
    return std::exchange(current().answers.attached_input_context, context);
}

std::int32_t call_verify_password(entry_point entry, window_handle window) {
    record(call("call_verify_password", {scripted::entry_name(entry), handle(window)}));
    return current().answers.verify(window);
}

void call_change_password(entry_point entry, const char* provider, window_handle parent) {
    record(call("call_change_password", {scripted::entry_name(entry), provider, handle(parent)}));
}

registry_read read_user_registry_word(const char* subkey, const char* value, std::uint32_t& word) {
    record(call("read_user_registry_word", {subkey, value, decimal(word)}));
    const scripted::script& answers = current().answers;
    if (answers.registry == registry_read::ok) {
        // Only the low registry_bytes bytes of the word are replaced, and the rest keep the
        // caller's value: bytes 2, word 0x12345678 and value 0xABCD give 0x1234ABCD, while bytes 0
        // leaves the word as it was. Four or more bytes use a full mask because shifting a 32-bit
        // value by 32 is undefined. The log shows the word as it was passed in.
        const std::uint32_t mask = answers.registry_bytes >= 4 ? 0xFFFFFFFFu
                                                               : (std::uint32_t{1} << (8 * answers.registry_bytes)) - 1;
        word = (word & ~mask) | (answers.registry_value & mask);
    }
    return answers.registry;
}

void set_screen_saver_running(bool on) { record(call("set_screen_saver_running", {decimal(on ? 1 : 0)})); }

// --- OpenGL --------------------------------------------------------------------------------------
device_context get_device_context(window_handle window) {
    record(call("get_device_context", {handle(window)}));
    // The window handle doubles as the device context, and create_gl_context hands that same
    // number back as the context, so the log shows one value through the whole OpenGL sequence.
    return window;
}

void release_device_context(window_handle window, device_context dc) {
    record(call("release_device_context", {handle(window), handle(dc)}));
}

void set_gl_pixel_format(device_context dc) { record(call("set_gl_pixel_format", {handle(dc)})); }

gl_context create_gl_context(device_context dc) {
    record(call("create_gl_context", {handle(dc)}));
    return dc;
}

void make_gl_current(device_context dc, gl_context context) {
    record(call("make_gl_current", {handle(dc), handle(context)}));
}

void delete_gl_context(gl_context context) { record(call("delete_gl_context", {handle(context)})); }

void swap_buffers(device_context dc) { record(call("swap_buffers", {handle(dc)})); }

}  // namespace platform
