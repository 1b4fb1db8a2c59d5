/*
 * Tests run_saver_window end to end against the scripted platform: a zero parent gives the
 * full-screen window, any other parent a preview. Full screen reads the virtual screen, checks for
 * an earlier window and loads the password hooks; then the class is registered, the window created
 * and scripted messages translated and dispatched until a quit, whose value is returned and after
 * which the hooks are unloaded. Tests filter the recorded calls by name to check each step and its
 * order. SetUp fixes the instance and makes the created window 90 unless a case changes
 * new_window.
 */
#include <string>
#include <vector>

#include "host_fixture.h"
#include "platform/window_styles.h"

namespace {

constexpr platform::window_handle saver = 90;
constexpr platform::window_handle parent = 1234;

// The older family with a password in use, so that loading and unloading the hooks show.
void script_password_in_use() {
    scripted::script& script = scripted::setup();
    script.older_family = true;
    script.registry = platform::registry_read::ok;
    script.registry_value = 1;
    script.loadable_modules = {{"PASSWORD.CPL", 0x7000}};
    script.entries = {{"PASSWORD.CPL", {"VerifyScreenSavePwd"}}};
    older_family = true;
}

// The recorded creation of each window, its styles as the window table gives them.
std::string full_screen_created(const std::string& place) {
    // The last field, 4194304, is 0x400000, the instance_handle set in SetUp; full screen has
    // parent 0.
    return "create_window(" + scripted::hex(styles::full_screen_ex_style) + ",WindowsScreenSaverClass,Screen Saver," +
           scripted::hex(styles::full_screen_style) + "," + place + ",0,4194304)";
}
std::string preview_created(const std::string& place) {
    // A preview has no extended style and is created as a child of parent 1234.
    return "create_window(0x0,WindowsScreenSaverClass,Preview," + scripted::hex(styles::preview_style) + "," + place +
           ",1234,4194304)";
}

void script_virtual_screen(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    // Metrics 76 to 79 are read as the virtual screen's x, y, width and height, in that order.
    scripted::setup().metrics = {{76, x}, {77, y}, {78, width}, {79, height}};
}

class window_and_loop_test : public host_test {
protected:
    void SetUp() override {
        host_test::SetUp();
        instance_handle = 0x400000;
        scripted::setup().new_window = saver;
    }
};

// A negative origin goes to create_window unchanged, with the full width and height.
TEST_F(window_and_loop_test, full_screen_covers_the_virtual_screen_from_a_negative_origin) {
    script_virtual_screen(-1280, -200, 3200, 1400);
    // quit is the value run_saver_window returns when the loop ends, as the loop test with 7
    // shows.
    scripted::setup().quit = 0;

    EXPECT_EQ(run_saver_window(0), 0);
    EXPECT_EQ(scripted::calls_of({"create_window"}),
              std::vector<std::string>{full_screen_created("-1280,-200,3200,1400")});
    EXPECT_EQ(saver_window, saver);
    EXPECT_FALSE(preview_mode);

    const platform::window_class& registered = *scripted::seen().registered;
    EXPECT_EQ(registered.style, 0x2Bu);
    EXPECT_EQ(registered.procedure, &saver_window_proc);
    EXPECT_EQ(registered.instance, 0x400000u);
    EXPECT_EQ(registered.icon_resource, 100u);
    EXPECT_EQ(scripted::seen().registered_name, "WindowsScreenSaverClass");
}

// If either size is 0 the clip box is used instead: {-10,-20,1590,880} gives origin -10,-20 and
// size 1590 - (-10) = 1600 by 880 - (-20) = 900.
TEST_F(window_and_loop_test, zero_virtual_screen_size_falls_back_to_the_clip_box) {
    const struct {
        std::int32_t width;
        std::int32_t height;
    } cases[] = {{0, 1400}, {3200, 0}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        SetUp();
        script_virtual_screen(-1280, -200, c.width, c.height);
        scripted::setup().clip_box = {-10, -20, 1590, 880};
        scripted::setup().quit = 0;

        run_saver_window(0);
        EXPECT_EQ(scripted::calls_of({"create_window"}),
                  std::vector<std::string>{full_screen_created("-10,-20,1600,900")});
    }
}

// Metrics and the earlier-window check come before loading the hooks, which come before class
// registration; they are unloaded only after the loop. screen_clip_box is in the filter to show
// the fallback is not taken when both sizes are nonzero.
TEST_F(window_and_loop_test, full_screen_steps_run_in_order) {
    script_password_in_use();
    script_virtual_screen(0, 0, 1024, 768);
    scripted::setup().quit = 0;

    EXPECT_EQ(run_saver_window(0), 0);
    const std::vector<std::string> expected = {
        "system_metric(76)",
        "system_metric(77)",
        "system_metric(78)",
        "system_metric(79)",
        "find_window(WindowsScreenSaverClass,Screen Saver)",
        "read_user_registry_word(Control Panel\\Desktop,ScreenSaveUsePassword,0)",
        "set_screen_saver_running(1)",
        "register_window_class(WindowsScreenSaverClass)",
        full_screen_created("0,0,1024,768"),
        to_saver_proc(saver, msg::WM_CREATE),
        "set_foreground_window(90)",
        "free_module(PASSWORD.CPL)",
        "set_screen_saver_running(0)",
    };
    EXPECT_EQ(scripted::calls_of({"system_metric", "screen_clip_box", "find_window", "read_user_registry_word",
                                  "set_screen_saver_running", "register_window_class", "create_window", "saver_proc",
                                  "set_foreground_window", "free_module"}),
              expected);
}

// A live earlier window is raised and the start returns 0 before the registry is read or any class
// or window is made.
TEST_F(window_and_loop_test, second_full_screen_start_raises_the_first) {
    script_password_in_use();
    scripted::setup().found_window = 55;
    scripted::setup().live_windows = {55};

    EXPECT_EQ(run_saver_window(0), 0);
    EXPECT_EQ(scripted::calls_of({"set_foreground_window", "read_user_registry_word", "register_window_class",
                                  "create_window", "free_module"}),
              std::vector<std::string>{"set_foreground_window(55)"});
}

// A found handle that is_window reports gone is ignored, and the new window is brought forward
// instead.
TEST_F(window_and_loop_test, a_found_window_that_is_gone_does_not_stop_the_start) {
    scripted::setup().found_window = 55;
    scripted::setup().quit = 0;

    EXPECT_EQ(run_saver_window(0), 0);
    EXPECT_EQ(scripted::calls_of({"is_window", "set_foreground_window"}),
              (std::vector<std::string>{"is_window(55)", "set_foreground_window(90)"}));
}

// Preview takes its rectangle from the parent's client area and skips metrics, the earlier-window
// check (found_window is scripted yet never asked for), the hooks and cursor hiding.
TEST_F(window_and_loop_test, preview_fills_the_parents_client_area_and_never_loads_hooks) {
    script_password_in_use();
    scripted::script& script = scripted::setup();
    script.live_windows = {parent};
    script.client_rectangles = {{parent, {0, 0, 152, 112}}};
    script.found_window = 55;
    script.quit = 0;

    EXPECT_EQ(run_saver_window(parent), 0);
    EXPECT_TRUE(preview_mode);
    EXPECT_EQ(scripted::calls_of({"client_rectangle", "create_window"}),
              (std::vector<std::string>{"client_rectangle(1234)", preview_created("0,0,152,112")}));
    for (const char* absent : {"system_metric", "find_window", "set_foreground_window", "read_user_registry_word",
                               "set_screen_saver_running", "free_module", "hide_cursor"}) {
        EXPECT_EQ(scripted::count_of(absent), 0u) << absent;
    }
}

// Class or window failure: nothing runs, yet hooks loaded before are given back.
TEST_F(window_and_loop_test, failure_to_make_the_window_returns_zero_and_unloads_hooks) {
    // quit is 7 yet the result is 0, so the loop never runs; the running flag set while loading is
    // cleared again and saver_window stays 0.
    const struct {
        const char* name;
        bool class_registers;
        platform::window_handle new_window;
        std::vector<std::string> creations;
    } cases[] = {
        {"class refused", false, saver, {}},
        {"window refused", true, 0, {full_screen_created("0,0,1024,768")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        script_password_in_use();
        script_virtual_screen(0, 0, 1024, 768);
        scripted::setup().class_registers = c.class_registers;
        scripted::setup().new_window = c.new_window;
        scripted::setup().quit = 7;

        EXPECT_EQ(run_saver_window(0), 0);
        EXPECT_EQ(saver_window, 0u);
        EXPECT_EQ(scripted::calls_of({"create_window"}), c.creations);
        EXPECT_EQ(scripted::calls_of({"set_foreground_window", "free_module", "set_screen_saver_running"}),
                  (std::vector<std::string>{"set_screen_saver_running(1)", "free_module(PASSWORD.CPL)",
                                            "set_screen_saver_running(0)"}));
    }
}

// Each message is translated before it is dispatched, in queue order; 0x113 is WM_TIMER and 0xf
// WM_PAINT.
TEST_F(window_and_loop_test, loop_translates_and_dispatches_until_quit_and_returns_its_value) {
    script_virtual_screen(0, 0, 1024, 768);
    scripted::script& script = scripted::setup();
    script.queue = {{saver, msg::WM_TIMER, 1, 0}, {saver, msg::WM_PAINT, 0, 0}};
    script.quit = 7;

    EXPECT_EQ(run_saver_window(0), 7);
    EXPECT_EQ(scripted::calls_of({"translate_message", "saver_proc"}),
              (std::vector<std::string>{to_saver_proc(saver, msg::WM_CREATE), "translate_message(0x113)",
                                        to_saver_proc(saver, msg::WM_TIMER, 1), "translate_message(0xf)",
                                        to_saver_proc(saver, msg::WM_PAINT)}));
}

// With no password a key posts WM_CLOSE, the close is confirmed at once and quit 0 is posted
// before WM_DESTROY reaches saver_proc; the loop returns that 0.
TEST_F(window_and_loop_test, a_key_closes_the_full_screen_saver_and_ends_the_loop_with_zero) {
    script_virtual_screen(0, 0, 1024, 768);
    scripted::setup().queue = {{saver, msg::WM_KEYDOWN, 0x41, 0}};

    EXPECT_EQ(run_saver_window(0), 0);
    const std::vector<std::string> expected = {
        to_saver_proc(saver, msg::WM_CREATE),
        to_saver_proc(saver, msg::WM_KEYDOWN, 0x41),
        posted(saver, msg::WM_CLOSE),
        defaulted(saver, msg::WM_KEYDOWN, 0x41),
        to_saver_proc(saver, msg::WM_CLOSE),
        defaulted(saver, msg::WM_CLOSE),
        "post_quit_message(0)",
        to_saver_proc(saver, msg::WM_DESTROY),
        to_saver_proc(saver, msg::WM_NCDESTROY),
        defaulted(saver, msg::WM_NCDESTROY),
    };
    EXPECT_EQ(scripted::calls_of({"saver_proc", "post_message", "default_window_procedure", "post_quit_message"}),
              expected);
}

// Under Wine a preview whose parent vanishes sees WM_NCDESTROY without WM_DESTROY.
TEST_F(window_and_loop_test, preview_ends_when_its_window_goes_without_wm_destroy) {
    // WM_NCDESTROY alone posts the quit, so the preview loop ends even without WM_DESTROY.
    scripted::script& script = scripted::setup();
    script.live_windows = {parent};
    script.client_rectangles = {{parent, {0, 0, 152, 112}}};
    script.queue = {{saver, msg::WM_NCDESTROY, 0, 0}};

    EXPECT_EQ(run_saver_window(parent), 0);
    EXPECT_EQ(scripted::calls_of({"post_quit_message"}), std::vector<std::string>{"post_quit_message(0)"});
}

}  // namespace
