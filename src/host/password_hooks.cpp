/*
 * Adds the older family's password lock to closing. load_password_hooks reads the user's
 * ScreenSaveUsePassword value; only when it is nonzero does it load PASSWORD.CPL's
 * VerifyScreenSavePwd and mark the screen saver as running. confirm_close asks the question by
 * sending WM_APP to the saver window, whose handler in default_saver_proc calls that entry, and
 * keeps the answer in close_confirmed. unload_password_hooks undoes load_password_hooks, and
 * change_password uses MPR.DLL's change entry.
 */
#include "host/password_hooks.h"

#include "host/entry_and_modes.h"
#include "platform/messages.h"

platform::module_handle password_library = 0;
platform::entry_point verify_password_entry = nullptr;
std::int32_t close_confirmed = 0;
bool checking_password = false;
// Starts at never_checked so that the first close asks at once.
std::uint32_t last_check_tick = never_checked;

namespace {
// Close requests queued together with the one that asked (a key press and a movement) must not
// ask again.
constexpr std::uint32_t recheck_guard_milliseconds = 200;
}  // namespace

void load_password_hooks() {
    if (!older_family) {
        return;
    }
    // Frees any earlier library first, so a second load does not hold it twice.
    if (password_library != 0) {
        unload_password_hooks();
    }
    // A value shorter than 4 bytes fills only the low bytes.
    std::uint32_t use_password = 0;
    const platform::registry_read read =
        platform::read_user_registry_word("Control Panel\\Desktop", "ScreenSaveUsePassword", use_password);
    // A missing key leaves the hooks unloaded. Any read result other than ok also loads nothing,
    // because of the check that follows.
    if (read == platform::registry_read::no_key) {
        return;
    }
    if (read == platform::registry_read::ok && use_password != 0) {
        password_library = platform::load_module("PASSWORD.CPL");
        if (password_library != 0) {
            verify_password_entry = platform::module_entry(password_library, "VerifyScreenSavePwd");
            if (verify_password_entry != nullptr) {
                // Marked running only once the entry is found. Unload clears the mark only when
                // the entry was set, which keeps the two calls paired.
                set_saver_running(true);
            } else {
                unload_password_hooks();
            }
        }
    }
}

void unload_password_hooks() {
    if (!older_family || password_library == 0) {
        return;
    }
    platform::free_module(password_library);
    password_library = 0;
    if (verify_password_entry != nullptr) {
        verify_password_entry = nullptr;
        set_saver_running(false);
    }
}

void set_saver_running(bool on) {
    if (older_family) {
        platform::set_screen_saver_running(on);
    }
}

std::int32_t confirm_close(platform::window_handle window) {
    // A close that arrives while the question is open is refused, so the question is never
    // reentered.
    if (checking_password) {
        return 0;
    }
    // With no password in use, the first close confirms at once.
    if (verify_password_entry == nullptr) {
        close_confirmed = 1;
        return 1;
    }
    const std::uint32_t now = platform::tick_count();
    // The unsigned subtraction survives the tick counter wrapping. Example: last 0xFFFFFF00 and
    // now 0x40 give 0x140 = 320 ms, which is not under 200, so it asks again.
    if (last_check_tick != never_checked && now - last_check_tick < recheck_guard_milliseconds) {
        return 0;
    }
    checking_password = true;
    platform::peek_remove_message(window, msg::WM_TIMER, msg::WM_TIMER);
    platform::peek_remove_message(window, msg::WM_TIMER, msg::WM_TIMER);
    const platform::lresult answer = platform::send_message(window, msg::WM_APP, 0, 0);
    // A nonzero answer allows the close and stays set.
    close_confirmed = static_cast<std::int32_t>(answer);
    checking_password = false;
    if (close_confirmed == 0) {
        platform::hide_cursor();
    }
    // Taken after the question returns, so the 200 ms guard counts from when it ended.
    last_check_tick = platform::tick_count();
    return close_confirmed;
}

void change_password(platform::window_handle parent) {
    const platform::module_handle library = platform::load_module("MPR.DLL");
    if (library == 0) {
        return;
    }
    const platform::entry_point change = platform::module_entry(library, "PwdChangePasswordA");
    if (change != nullptr) {
        platform::call_change_password(change, "SCRSAVE", parent);
    }
    // The library is freed whether or not the entry was found.
    platform::free_module(library);
}
