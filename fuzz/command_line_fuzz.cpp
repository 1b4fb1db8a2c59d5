// The raw command line through saver_entry and saver_main on the scripted seam, with the
// world's answers (live windows, family, modules, registry, dialog, a processor fault) drawn
// from the input too. Input: the command line first, then the world's bytes at the end.
//
// The outcome is compared with a model of the grammar written here from its table: the tail
// after the program name, the switch table, the handle that follows a switch, and the result
// and the platform calls each mode may make.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "require.h"
#include "support/fresh_host.h"

namespace {

// The instance the script hands out as the program's own. The expected dialog and window-creation
// calls must carry it.
constexpr platform::instance_handle own_instance = 0x400000;
// The handle the scripted create_window returns when w.window_made holds; otherwise it returns 0.
constexpr platform::window_handle new_window = 90;

// --- The model ------------------------------------------------------------------------------

enum class action { finish, step, full_screen, preview, configure, change_password, refuse };

// Each row gives every byte of bytes one action of the switch table.
struct grammar_row {
    std::string_view bytes;
    action what;
};

// One row per line of the switch table; every byte that no row names is refused.
constexpr grammar_row grammar[] = {
    {std::string_view("\0", 1), action::finish},
    {" -/", action::step},
    {"sS", action::full_screen},
    {"pPlL", action::preview},
    {"cC", action::configure},
    {"aA", action::change_password},
};

// Starts every byte at refuse, then marks the bytes of each row. So 's' gives full_screen, '/'
// gives step and the NUL byte gives finish. A byte named in two rows would keep the later row's
// action.
std::array<action, 256> switch_table() {
    std::array<action, 256> table{};
    table.fill(action::refuse);
    for (const grammar_row& row : grammar) {
        for (const char byte : row.bytes) table[static_cast<unsigned char>(byte)] = row.what;
    }
    return table;
}

// Bytes are read as unsigned here; digits and the separators are below 0x80 either way.
using text = const unsigned char*;

// A quoted program name runs to its closing quote, or to the end when no quote closes it. An
// unquoted name runs to the first byte at or below 0x20. The blanks and control bytes after it are
// then skipped, so for "saver.scr  /p 5" the result points at "/p 5".
text after_program_name(text at) {
    if (*at == '"') {
        ++at;
        while (*at != '"' && *at != 0) ++at;
        if (*at == '"') ++at;
    } else {
        while (*at > 0x20) ++at;
    }
    while (*at != 0 && *at <= 0x20) ++at;
    return at;
}

// Skips only plain spaces, not tabs. A tab between a switch and its number therefore leaves the
// model's handle at 0.
text after_spaces(text at) {
    while (*at == ' ') ++at;
    return at;
}

// Modulo 2^N for handles of N bits, as wide as the platform's.
platform::window_handle decimal_at(text at) {
    // Reading stops at the first non-digit. With no digits the handle is 0, which the model reads
    // as no handle.
    platform::window_handle value = 0;
    for (; *at >= '0' && *at <= '9'; ++at) value = value * 10 + static_cast<platform::window_handle>(*at - '0');
    return value;
}

enum class mode { none, configure, full_screen, preview, change_password };

struct expected {
    mode what = mode::none;
    platform::window_handle handle = 0;  // the handle the switch names, 0 when none
    bool has_parent = false;             // the mode takes a parent: the handle if live, else the foreground
};

// Skips spaces, hyphens and slashes past the program name, then decides by the first other byte.
// "/p 42" gives preview of 42. "/c:7" gives configure of 7, with no spaces allowed after the
// colon. "/c" gives configure with a parent but handle 0. An empty tail gives configure with no
// parent at all.
expected read_model(const std::string& command_line) {
    static const std::array<action, 256> table = switch_table();
    text at = after_program_name(reinterpret_cast<text>(command_line.c_str()));
    while (table[*at] == action::step) ++at;
    switch (table[*at]) {
    case action::finish:
        return {mode::configure, 0, false};
    case action::full_screen:
        return {mode::full_screen, 0, false};
    case action::preview:
        return {mode::preview, decimal_at(after_spaces(at + 1)), true};
    case action::configure:
        return {mode::configure, at[1] == ':' ? decimal_at(at + 2) : 0, true};
    case action::change_password:
        return {mode::change_password, decimal_at(after_spaces(at + 1)), true};
    // Refused bytes land here. A step byte cannot, since the loop above has passed every step
    // byte.
    default:
        return {};
    }
}

// --- The world ------------------------------------------------------------------------------

struct world {
    // Whether the scripted platform is the older family. Only there may the password change run
    // and the registry be read.
    bool older = false;
    bool handle_live = false;
    platform::window_handle foreground = 0;
    // The window the single-instance search finds, either 555 or none. When it is live, it is
    // raised instead of a window being created.
    platform::window_handle found = 0;
    bool found_live = false;
    bool class_registers = true;
    bool window_made = true;
    platform::rectangle virtual_screen{};
    platform::rectangle clip_box{};
    platform::rectangle parent_client{};
    bool ime_loaded = false;
    bool ime_entry = false;
    // The registry read's outcome, its word and how many of its bytes it filled. Only an ok read
    // whose filled bytes are not all zero lets the password module load.
    platform::registry_read registry = platform::registry_read::no_key;
    std::uint32_t registry_value = 0;
    unsigned registry_bytes = 4;
    bool password_loads = false;
    bool password_entry = false;
    bool mpr_loads = false;
    bool mpr_entry = false;
    std::int32_t dialog_result = -1;
    // The name of the scripted call that raises the processor fault; empty for none.
    std::string fault_at;
};

// Width and height from 0 to 8000 keep right at or above left and bottom at or above top, though
// the rectangle may be empty.
platform::rectangle draw_rectangle(FuzzedDataProvider& input) {
    const auto left = input.ConsumeIntegralInRange<std::int32_t>(-4000, 4000);
    const auto top = input.ConsumeIntegralInRange<std::int32_t>(-4000, 4000);
    const auto width = input.ConsumeIntegralInRange<std::int32_t>(0, 8000);
    const auto height = input.ConsumeIntegralInRange<std::int32_t>(0, 8000);
    return {left, top, left + width, top + height};
}

// The order of the draws fixes which input bytes each answer takes. FuzzedDataProvider takes
// integers and booleans from the end of the input, which leaves the front for the command line.
world draw_world(FuzzedDataProvider& input) {
    world w;
    w.older = input.ConsumeBool();
    w.handle_live = input.ConsumeBool();
    w.foreground = input.ConsumeIntegral<std::uint8_t>();
    w.found = input.ConsumeBool() ? 555 : 0;
    w.found_live = input.ConsumeBool();
    w.class_registers = !input.ConsumeBool();
    w.window_made = !input.ConsumeBool();
    w.virtual_screen = draw_rectangle(input);
    w.clip_box = draw_rectangle(input);
    w.parent_client = draw_rectangle(input);
    // The client rectangle starts at 0,0. Its right and bottom are then the width and height a
    // preview window is expected to be created with.
    w.parent_client.left = 0;
    w.parent_client.top = 0;
    w.ime_loaded = input.ConsumeBool();
    w.ime_entry = input.ConsumeBool();
    w.registry = static_cast<platform::registry_read>(input.ConsumeIntegralInRange<int>(0, 2));
    w.registry_value = input.ConsumeIntegral<std::uint32_t>();
    w.registry_bytes = input.ConsumeIntegralInRange<unsigned>(0, 4);
    w.password_loads = input.ConsumeBool();
    w.password_entry = input.ConsumeBool();
    w.mpr_loads = input.ConsumeBool();
    w.mpr_entry = input.ConsumeBool();
    // A missing template gives -1; an invalid parent window gives 0.
    w.dialog_result = input.ConsumeBool() ? 0 : -1;
    static const char* const faults[] = {"", "show_dialog", "create_window", "call_change_password"};
    // The first entry names no call, so it raises no fault.
    w.fault_at = faults[input.ConsumeIntegralInRange<int>(0, 3)];
    return w;
}

// Turns the drawn world into the scripted platform's answers for this run.
void script_world(const world& w, const std::string& command_line, const expected& model) {
    scripted::script& script = scripted::setup();
    script.command_line = command_line;
    script.instance = own_instance;
    script.older_family = w.older;
    script.fault_at = w.fault_at;
    script.class_registers = w.class_registers;
    script.new_window = w.window_made ? new_window : 0;
    script.found_window = w.found;
    script.foreground = w.foreground;
    // A handle is listed as live only when the command line names a nonzero one, so handle 0 is
    // never live.
    if (model.handle != 0 && w.handle_live) script.live_windows.insert(model.handle);
    if (w.found != 0 && w.found_live) script.live_windows.insert(w.found);
    if (model.handle != 0) script.client_rectangles[model.handle] = w.parent_client;
    // These four metrics carry the virtual screen's left, top, width and height. A zero width or
    // height sends the expected full-screen window to the clip box instead.
    script.metrics = {{76, w.virtual_screen.left},
                      {77, w.virtual_screen.top},
                      {78, w.virtual_screen.right - w.virtual_screen.left},
                      {79, w.virtual_screen.bottom - w.virtual_screen.top}};
    script.clip_box = w.clip_box;
    if (w.ime_loaded) script.loaded_modules["IMM32.DLL"] = 0x7300;
    if (w.ime_entry) script.entries["IMM32.DLL"] = {"ImmAssociateContext"};
    if (w.password_loads) script.loadable_modules["PASSWORD.CPL"] = 0x7200;
    if (w.password_entry) script.entries["PASSWORD.CPL"] = {"VerifyScreenSavePwd"};
    if (w.mpr_loads) script.loadable_modules["MPR.DLL"] = 0x7100;
    if (w.mpr_entry) script.entries["MPR.DLL"] = {"PwdChangePasswordA"};
    script.registry = w.registry;
    script.registry_value = w.registry_value;
    script.registry_bytes = w.registry_bytes;
    script.dialog_result = w.dialog_result;
    // The window, once made, is closed by the user: the loop ends with the quit value 0.
    script.quit = 0;
}

// --- What the seam saw ----------------------------------------------------------------------

std::string name_of(const std::string& line) { return line.substr(0, line.find('(')); }

// Joins the parts with commas, so {"a","b","c"} gives "a,b,c", the argument form of a recorded
// call.
std::string joined(std::initializer_list<std::string> parts) {
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : ",") + part;
    return text;
}

std::string number(std::int64_t value) { return std::to_string(value); }
std::string handle_number(platform::window_handle value) { return std::to_string(value); }

// Calls that any mode may make, from start-up to the process exit.
const std::set<std::string> start_up = {"command_line",         "own_instance", "enable_heap_termination_on_corruption",
                                        "init_common_controls", "older_family", "run_guarded",
                                        "exit_process"};

// Any recorded call whose name is outside this set breaks the run. The set says which calls a mode
// may make, not that it makes them.
std::set<std::string> allowed_calls(mode what) {
    std::set<std::string> calls = start_up;
    // The crash guard's handler, on the older family.
    calls.insert("set_screen_saver_running");
    std::vector<std::string> more;
    switch (what) {
    case mode::none:
        more = {"is_window"};
        break;
    case mode::configure:
        more = {"is_window", "foreground_window", "show_dialog"};
        break;
    case mode::change_password:
        more = {"is_window", "foreground_window", "load_module", "module_entry", "call_change_password", "free_module"};
        break;
    case mode::full_screen:
        more = {"system_metric",
                "screen_clip_box",
                "find_window",
                "is_window",
                "set_foreground_window",
                "read_user_registry_word",
                "load_module",
                "module_entry",
                "free_module",
                "register_window_class",
                "create_window",
                "loaded_module",
                "call_associate_context",
                "cursor_position",
                "hide_cursor",
                "saver_proc"};
        break;
    case mode::preview:
        // No metrics, no single-instance search, no hooks, no cursor hiding, no raising.
        more = {"is_window",    "client_rectangle",       "register_window_class", "create_window", "loaded_module",
                "module_entry", "call_associate_context", "cursor_position",       "saver_proc"};
        break;
    }
    calls.insert(more.begin(), more.end());
    return calls;
}

// The scripted exit_process throws process_exit, so the process's result comes back as the caught
// exception's code.
std::int32_t run_entry() {
    try {
        saver_entry();
    } catch (const scripted::process_exit& exit) {
        return exit.code;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    // The world is drawn first, from the end of the input. Whatever is left at the front becomes
    // the command line.
    const world w = draw_world(input);
    const std::string command_line = input.ConsumeRemainingBytesAsString();
    expected model = read_model(command_line);

    fresh_host();
    script_world(w, command_line, model);
    // Read from the script, which lists model.handle only when it is nonzero and was drawn live.
    const bool live = model.handle != 0 && scripted::setup().live_windows.contains(model.handle);
    const std::int32_t result = run_entry();

    // The mode that runs, and what it reaches, as the model's world gives it.
    if (model.what == mode::preview && !live) model.what = mode::none;
    // Preview needs a live parent, and the password change needs the older family. Without them
    // the mode is none, and the result is -1.
    if (model.what == mode::change_password && !w.older) model.what = mode::none;
    // A live window from the single-instance search is raised instead of a new window being made.
    const bool existing = model.what == mode::full_screen && w.found != 0 && w.found_live;
    const bool creates = (model.what == mode::preview || (model.what == mode::full_screen && !existing)) &&
                         w.class_registers;
    // The change is called only when its module loads and has its entry.
    const bool changes = model.what == mode::change_password && w.mpr_loads && w.mpr_entry;
    // A fault counts only when the mode reaches its call. It then turns the result into -1.
    const bool faulted = (w.fault_at == "show_dialog" && model.what == mode::configure) ||
                         (w.fault_at == "create_window" && creates) ||
                         (w.fault_at == "call_change_password" && changes);
    // Configure returns the dialog's result, 0 or -1. The other running modes return 0, and none
    // returns -1.
    std::int32_t wanted = -1;
    switch (model.what) {
    case mode::configure:
        wanted = w.dialog_result;
        break;
    case mode::full_screen:
    case mode::preview:
    case mode::change_password:
        wanted = 0;
        break;
    case mode::none:
        break;
    }
    if (faulted) wanted = -1;

    fuzz_context = "command line '" + command_line + "'";
    if (result != wanted) {
        broken("result " + number(result) + ", the grammar gives " + number(wanted));
    }
    require(result == 0 || result == -1, "the result is neither 0 nor -1");

    const std::vector<std::string>& calls = scripted::calls();
    const std::set<std::string> allowed = allowed_calls(model.what);
    // Checks names only; arguments and counts are checked below.
    for (const std::string& line : calls) {
        if (!allowed.contains(name_of(line))) broken("the mode may not call " + line);
    }
    // The last recorded call must be the only exit_process, carrying the expected result.
    require(!calls.empty() && calls.back() == "exit_process(" + number(wanted) + ")" &&
                scripted::count_of("exit_process") == 1,
            "the process does not end once with its result");

    // The parent is the switch's handle when it is live, else the foreground window. For "/c:77"
    // with 77 not live, it is the foreground handle.
    const platform::window_handle parent_given = live ? model.handle : w.foreground;
    if (model.what == mode::configure) {
        // Configure without a switch has no parent, so the dialog is shown with parent 0.
        const platform::window_handle parent = model.has_parent ? parent_given : 0;
        require(scripted::calls_of({"show_dialog"}) ==
                    std::vector<std::string>{"show_dialog(" +
                                             joined({number(own_instance), "2003", handle_number(parent)}) + ")"},
                "the dialog is not shown once with its parent");
    }
    if (model.what == mode::change_password) {
        // The change must be called once, with its module's entry and the parent, or not at all
        // when its module or entry is missing.
        const std::vector<std::string> wanted_change =
            changes ? std::vector<std::string>{"call_change_password(PwdChangePasswordA,SCRSAVE," +
                                               handle_number(parent_given) + ")"}
                    : std::vector<std::string>{};
        require(scripted::calls_of({"call_change_password"}) == wanted_change,
                "the password change is not called once with its parent");
    }

    // A preview window is a child of the named handle, sized to its client rectangle. A
    // full-screen window covers the virtual screen and has no parent. No window is expected when
    // class registration fails.
    std::vector<std::string> wanted_create;
    if (creates && model.what == mode::preview) {
        wanted_create = {
            "create_window(" +
            joined({"0x0", "WindowsScreenSaverClass", "Preview", "0x52000000", "0", "0", number(w.parent_client.right),
                    number(w.parent_client.bottom), handle_number(model.handle), number(own_instance)}) +
            ")"};
    } else if (creates) {
        platform::rectangle area = w.virtual_screen;
        // A virtual screen of zero width or height, such as left 0 and right 0, falls back to the
        // clip box.
        if (area.right == area.left || area.bottom == area.top) area = w.clip_box;
        wanted_create = {"create_window(" +
                         joined({"0x88", "WindowsScreenSaverClass", "Screen Saver", "0x96000000", number(area.left),
                                 number(area.top), number(area.right - area.left), number(area.bottom - area.top), "0",
                                 number(own_instance)}) +
                         ")"};
    }
    require(scripted::calls_of({"create_window"}) == wanted_create,
            "the saver window is not created once as its mode gives it");
    if (existing) {
        require(scripted::calls_of({"set_foreground_window"}) == std::vector<std::string>{"set_foreground_window(555)"},
                "the running saver is not raised");
    }

    // The hooks: full screen on the older family, with a nonzero word read from the registry.
    const std::uint32_t mask = w.registry_bytes >= 4 ? 0xFFFFFFFFu : (std::uint32_t{1} << (8 * w.registry_bytes)) - 1;
    const bool asks_registry = model.what == mode::full_screen && !existing && w.older;
    const bool loads = asks_registry && w.registry == platform::registry_read::ok && (w.registry_value & mask) != 0;
    const bool hooked = loads && w.password_loads && w.password_entry;
    require(scripted::count_of("read_user_registry_word") == (asks_registry ? 1u : 0u),
            "the registry is read outside a full-screen start on the older family");
    // One load for the password module when the registry word allows it, plus one for the password
    // change's module.
    require(scripted::calls_of({"load_module"}).size() == ((loads ? 1u : 0u) + (model.what == mode::change_password)),
            "a module is loaded that the mode does not need");
    // With hooks, the running state is set to 1 and then back to 0. Without them, a fault on the
    // older family leaves only the crash guard's single 0.
    std::vector<std::string> running;
    if (hooked) {
        running = {"set_screen_saver_running(1)", "set_screen_saver_running(0)"};
    } else if (faulted && w.older) {
        running = {"set_screen_saver_running(0)"};
    }
    require(scripted::calls_of({"set_screen_saver_running"}) == running,
            "the saver-running state does not follow the hooks");
    return 0;
}
