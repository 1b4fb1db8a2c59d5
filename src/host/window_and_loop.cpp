/*
 * Creates the saver window and runs the thread's message loop until the quit message. With a
 * parent, it makes a preview child that fills the parent's client area. Without one, it makes a
 * window over the whole virtual screen; it first brings an already-running full-screen saver to
 * the front instead, and only then loads the password hooks. The hooks are unloaded whichever way
 * the loop ends.
 */
#include "host/window_and_loop.h"

#include "host/entry_and_modes.h"
#include "host/input_handling.h"
#include "host/password_hooks.h"
#include "platform/window_styles.h"

platform::window_handle saver_window = 0;
bool preview_mode = false;

namespace {

constexpr const char* saver_class_name = "WindowsScreenSaverClass";
constexpr const char* full_screen_title = "Screen Saver";
constexpr const char* preview_title = "Preview";
// The resources hold no icon 100, so the class ends up without one.
constexpr std::uint32_t saver_icon = 100;

}  // namespace

std::int32_t run_saver_window(platform::window_handle parent) {
    const platform::window_class saver_class{styles::saver_class_style, saver_window_proc, instance_handle, saver_icon,
                                             saver_class_name};
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t style = 0;
    std::uint32_t ex_style = 0;
    const char* title = nullptr;
    // A client rectangle starts at 0,0, so right and bottom are the width and height.
    if (parent != 0) {
        const platform::rectangle client = platform::client_rectangle(parent);
        width = client.right;
        height = client.bottom;
        style = styles::preview_style;
        title = preview_title;
        preview_mode = true;
    } else {
        // The virtual screen spans every monitor. If either size reads 0, the screen clip box is
        // used instead.
        x = platform::system_metric(styles::SM_XVIRTUALSCREEN);
        y = platform::system_metric(styles::SM_YVIRTUALSCREEN);
        width = platform::system_metric(styles::SM_CXVIRTUALSCREEN);
        height = platform::system_metric(styles::SM_CYVIRTUALSCREEN);
        if (width == 0 || height == 0) {
            const platform::rectangle screen = platform::screen_clip_box();
            x = screen.left;
            y = screen.top;
            width = screen.right - screen.left;
            height = screen.bottom - screen.top;
        }
        style = styles::full_screen_style;
        ex_style = styles::full_screen_ex_style;
        title = full_screen_title;

        // A second full-screen start brings the first forward and returns 0 without loading the
        // hooks.
        const platform::window_handle running = platform::find_window(saver_class_name, full_screen_title);
        if (running != 0 && platform::is_window(running)) {
            platform::set_foreground_window(running);
            return 0;
        }
        load_password_hooks();
    }

    // If registration fails, no window is made and the result stays 0.
    if (platform::register_window_class(saver_class)) {
        saver_window = platform::create_window(ex_style, saver_class_name, title, style, x, y, width, height, parent,
                                               instance_handle);
    }

    std::int32_t result = 0;
    if (saver_window != 0) {
        if (!preview_mode) {
            platform::set_foreground_window(saver_window);
        }
        platform::message next{};
        while (platform::get_message(next)) {
            platform::translate_message(next);
            platform::dispatch_message(next);
        }
        // get_message returns false on the quit message; its code is what post_quit posted.
        result = static_cast<std::int32_t>(platform::quit_code(next));
    }
    // Also reached in preview and on failure; unload returns early when nothing was loaded.
    unload_password_hooks();
    return result;
}
