/*
 * Filters every message of the saver window before handing it to saver_proc (saver_window_proc),
 * and turns what saver_proc passes back into close requests (default_saver_proc). A close request
 * is a posted WM_CLOSE; on the older family default_saver_proc asks confirm_close before the
 * default procedure may destroy the window. The input method context is detached at WM_CREATE and
 * restored at WM_DESTROY, and quit_posted makes sure the quit message is posted once. Once
 * close_confirmed turns nonzero, painting, input and timers no longer reach saver_proc.
 */
#include "host/input_handling.h"

#include "host/entry_and_modes.h"
#include "host/password_hooks.h"
#include "host/saver_procedure.h"
#include "host/window_and_loop.h"
#include "platform/messages.h"

// Screen position that movement is measured from. It is reset at creation, after a refused close,
// and after each movement that posts a close.
platform::point saved_cursor{0, 0};
platform::module_handle ime_library = 0;
platform::entry_point associate_context_entry = nullptr;
platform::input_context saved_input_context = 0;
// Set by post_quit so that WM_NCDESTROY posts no second quit after WM_DESTROY already did.
bool quit_posted = false;

namespace {

// The low four bits of a WM_SYSCOMMAND wparam are masked off before it is compared with the SC_
// codes.
constexpr std::uint32_t system_command_mask = 0xFFF0;

// Posted rather than sent, so the close runs from the message loop after the current message has
// returned.
void request_close(platform::window_handle window) { platform::post_message(window, msg::WM_CLOSE, 0, 0); }

void post_quit() {
    platform::post_quit_message(0);
    quit_posted = true;
}

// Unsigned, so that no pair of 32-bit coordinates can overflow.
std::uint32_t distance(std::int32_t a, std::int32_t b) {
    // Subtracting the smaller from the larger in unsigned arithmetic gives the true gap. Example:
    // a = 3, b = -2 gives 3 - (2^32 - 2) mod 2^32 = 5.
    return a > b ? static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b)
                 : static_cast<std::uint32_t>(b) - static_cast<std::uint32_t>(a);
}

// saved_cursor is in screen coordinates; the message's own are relative to the window.
void check_movement(platform::window_handle window) {
    const platform::point now = platform::cursor_position();
    // City-block distance. Small moves do not re-base saved_cursor, so slow drift adds up until it
    // passes the threshold. Example: from (100,100), (102,102) gives 4 and stays open, while
    // (103,102) gives 5 and closes.
    const std::uint32_t moved = distance(now.x, saved_cursor.x) + distance(now.y, saved_cursor.y);
    if (moved > mouse_move_threshold) {
        request_close(window);
        saved_cursor = now;
    }
}

// Suspend and standby events close the window. Resume events close unless the resume flags a
// failure. Power status and setting changes keep it open, and any other event closes it.
// PBT_APMQUERYSUSPEND never reaches here.
bool power_event_closes(platform::wparam event, platform::lparam flags) {
    switch (event) {
    case msg::PBT_APMQUERYSTANDBY:
    case msg::PBT_APMQUERYSUSPENDFAILED:
    case msg::PBT_APMQUERYSTANDBYFAILED:
    case msg::PBT_APMSUSPEND:
    case msg::PBT_APMSTANDBY:
        return true;
    case msg::PBT_APMRESUMECRITICAL:
    case msg::PBT_APMRESUMESUSPEND:
    case msg::PBT_APMRESUMESTANDBY:
    case msg::PBT_APMRESUMEAUTOMATIC:
        return (flags & msg::PBTF_APMRESUMEFROMFAILURE) == 0;
    case msg::PBT_APMPOWERSTATUSCHANGE:
    case msg::PBT_POWERSETTINGCHANGE:
        return false;
    default:
        return true;
    }
}

}  // namespace

platform::lresult saver_window_proc(platform::window_handle window, std::uint32_t message, platform::wparam wparam,
                                    platform::lparam lparam) {
    switch (message) {
    case msg::WM_CREATE:
        // Looked up by name, so the saver still runs where the module or its entry is absent.
        // Associating a null context detaches input methods from the window; the context it had is
        // kept for WM_DESTROY.
        ime_library = platform::loaded_module("IMM32.DLL");
        if (ime_library != 0) {
            associate_context_entry = platform::module_entry(ime_library, "ImmAssociateContext");
            if (associate_context_entry != nullptr) {
                saved_input_context = platform::call_associate_context(associate_context_entry, window, 0);
            }
        }
        // The base for the first movement check.
        saved_cursor = platform::cursor_position();
        // Only the full-screen window hides the cursor; a preview lives inside its parent window.
        if (!preview_mode) {
            platform::hide_cursor();
        }
        return saver_proc(window, message, wparam, lparam);
    case msg::WM_DESTROY:
        // Restores only when all three were obtained; a saved context of 0 leaves nothing to
        // restore.
        if (ime_library != 0 && associate_context_entry != nullptr && saved_input_context != 0) {
            platform::call_associate_context(associate_context_entry, window, saved_input_context);
        }
        // Ends the loop in run_saver_window, whose quit code of 0 becomes its result.
        post_quit();
        return saver_proc(window, message, wparam, lparam);
    case msg::WM_NCDESTROY:
        // A preview whose parent vanishes without destroying its children gets no WM_DESTROY
        // (seen under Wine); without this the loop would run on with no window.
        if (!quit_posted) {
            post_quit();
        }
        return saver_proc(window, message, wparam, lparam);
    // Ignoring title changes keeps the title that run_saver_window looks for when it checks for a
    // running full-screen instance.
    case msg::WM_SETTEXT:
        return 0;
    case msg::WM_PAINT:
        // After a confirmed close, painting goes to the default procedure and saver_proc no longer
        // draws.
        if (close_confirmed != 0) {
            return platform::default_window_procedure(window, message, wparam, lparam);
        }
        if (!preview_mode) {
            platform::hide_cursor();
        }
        return saver_proc(window, message, wparam, lparam);
    case msg::WM_HELP:
    case msg::WM_CONTEXTMENU:
        // In preview, help and context-menu requests go to the parent, with the parent's own
        // handle as wparam, and saver_proc never sees them.
        if (preview_mode) {
            const platform::window_handle parent = platform::parent_window(window);
            if (parent != 0 && platform::is_window(parent)) {
                platform::post_message(parent, message, parent, lparam);
            }
            return 1;
        }
        return saver_proc(window, message, wparam, lparam);
    case msg::WM_KEYDOWN:
    case msg::WM_SYSKEYDOWN:
    case msg::WM_MOUSEMOVE:
    case msg::WM_LBUTTONDOWN:
    case msg::WM_RBUTTONDOWN:
    case msg::WM_MBUTTONDOWN:
        if (close_confirmed != 0) {
            return platform::default_window_procedure(window, message, wparam, lparam);
        }
        return saver_proc(window, message, wparam, lparam);
    case msg::WM_SYSCOMMAND:
        if (preview_mode) {
            return saver_proc(window, message, wparam, lparam);
        }
        // Window-switching commands and a second screen-saver start are swallowed while full
        // screen.
        switch (wparam & system_command_mask) {
        case msg::SC_NEXTWINDOW:
        case msg::SC_PREVWINDOW:
        case msg::SC_SCREENSAVE:
            return 0;
        case msg::SC_MONITORPOWER:
            // The password question may deliver it while open; its answer decides alone.
            if (!checking_password) {
                request_close(window);
            }
            break;
        default:
            break;
        }
        return saver_proc(window, message, wparam, lparam);
    case msg::WM_TIMER:
        if (close_confirmed != 0) {
            return 0;
        }
        // Gives up the rest of the time slice before each timer frame reaches saver_proc.
        platform::sleep(0);
        return saver_proc(window, message, wparam, lparam);
    default:
        return saver_proc(window, message, wparam, lparam);
    }
}

platform::lresult default_saver_proc(platform::window_handle window, std::uint32_t message, platform::wparam wparam,
                                     platform::lparam lparam) {
    // A preview never closes on input here, and after a confirmed close everything gets only
    // default handling.
    if (preview_mode || close_confirmed != 0) {
        return platform::default_window_procedure(window, message, wparam, lparam);
    }
    if (message == msg::WM_CLOSE) {
        // On other platforms, or once confirm_close answers nonzero, the default procedure
        // destroys the window. A refusal re-bases the cursor so the position left after the
        // question does not ask again at once.
        if (!older_family || confirm_close(window) != 0) {
            return platform::default_window_procedure(window, message, wparam, lparam);
        }
        saved_cursor = platform::cursor_position();
        return 0;
    }
    // Sent by confirm_close. It answers with the verify entry's result, or 1 (close allowed) when
    // no password is in use.
    if (message == msg::WM_APP) {
        if (!older_family) {
            return platform::default_window_procedure(window, message, wparam, lparam);
        }
        if (verify_password_entry != nullptr) {
            return platform::call_verify_password(verify_password_entry, window);
        }
        return 1;
    }
    // While the question is open, input goes to the default procedure and posts no further closes.
    if (checking_password) {
        return platform::default_window_procedure(window, message, wparam, lparam);
    }
    switch (message) {
    case msg::WM_KEYDOWN:
    case msg::WM_SYSKEYDOWN:
    case msg::WM_LBUTTONDOWN:
    case msg::WM_RBUTTONDOWN:
    case msg::WM_MBUTTONDOWN:
        request_close(window);
        break;
    case msg::WM_MOUSEMOVE:
        check_movement(window);
        break;
    case msg::WM_ACTIVATEAPP:
        // Losing activation (wparam 0) closes.
        if (wparam == 0) {
            request_close(window);
        }
        break;
    case msg::WM_POWER:
        if (wparam == msg::PWR_CRITICALRESUME) {
            request_close(window);
        }
        break;
    case msg::WM_POWERBROADCAST:
        // A suspend query is granted with 1 and does not close.
        if (wparam == msg::PBT_APMQUERYSUSPEND) {
            return 1;
        }
        if (power_event_closes(wparam, lparam)) {
            request_close(window);
        }
        break;
    case msg::WM_SHOWWINDOW:
        if (wparam != 0) {
            platform::hide_cursor();
        }
        break;
    case msg::WM_SETCURSOR:
        // Returning 1 keeps the default procedure from setting a cursor.
        platform::hide_cursor();
        return 1;
    default:
        break;
    }
    return platform::default_window_procedure(window, message, wparam, lparam);
}
