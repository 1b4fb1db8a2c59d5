// What every Linux backend, offscreen/, x11/ and wayland/, shares of the seam: the clocks,
// sleeping and threads, and the answers of a system that is not of the older Windows family and
// has no Windows modules, no registry and no input methods: nothing found, nothing loaded.
//  [x] real: the tick count and the system time (the steady and the calendar clock), sleeping,
//      threads
//  [~] emulated: the heap's end on corruption, which glibc brings about by itself; the family,
//      always the newer one
//  [ ] none: an instance (0), common controls, modules (none loaded, none found), the registry
//      (no key), input methods, password providers (every password is right), the screen saver's
//      running flag
#include <chrono>
#include <thread>

#include "platform/platform.h"

namespace {
// 100 ns intervals from 1601-01-01 to 1970-01-01.
constexpr std::uint64_t unix_epoch_in_file_time = 116444736000000000ULL;
}  // namespace

namespace platform {

instance_handle own_instance() { return 0; }
// glibc ends the process on the heap corruption it detects.
void enable_heap_termination_on_corruption() {}
void init_common_controls() {}
bool older_family() { return false; }

std::uint32_t tick_count() {
    const auto since_boot = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since_boot).count());
}
std::uint64_t system_time_as_file_time() {
    const auto since_1970 = std::chrono::system_clock::now().time_since_epoch();
    const auto intervals =
        std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>>(since_1970);
    return static_cast<std::uint64_t>(intervals.count()) + unix_epoch_in_file_time;
}
void sleep(std::uint32_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
void start_thread(void (*body)()) { std::thread(body).detach(); }

module_handle loaded_module(const char*) { return 0; }
module_handle load_module(const char*) { return 0; }
void free_module(module_handle) {}
entry_point module_entry(module_handle, const char*) { return nullptr; }
input_context call_associate_context(entry_point, window_handle, input_context) { return 0; }
std::int32_t call_verify_password(entry_point, window_handle) { return 1; }
void call_change_password(entry_point, const char*, window_handle) {}
registry_read read_user_registry_word(const char*, const char*, std::uint32_t&) { return registry_read::no_key; }
void set_screen_saver_running(bool) {}

}  // namespace platform
