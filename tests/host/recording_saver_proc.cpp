#include "host/input_handling.h"
#include "host/saver_procedure.h"
#include "host_fixture.h"
#include "platform/messages.h"

// Handles what the program's saver_proc handles (creation, ticks, destruction) by recording
// it; everything else goes to default_saver_proc, as the program's does.
platform::lresult saver_proc(platform::window_handle window, std::uint32_t message, platform::wparam wparam,
                             platform::lparam lparam) {
    scripted::record(to_saver_proc(window, message, wparam, lparam));
    switch (message) {
    case msg::WM_CREATE:
    case msg::WM_DESTROY:
    case msg::WM_TIMER:
        return 0;
    default:
        return default_saver_proc(window, message, wparam, lparam);
    }
}
