// Message sequences through saver_window_proc on the scripted seam, full screen and preview, on
// both families: the saver runs its real start (saver_main, run_saver_window), and while its
// queue is empty the input delivers the next message, moves the cursor and the clock; the
// password question answers from the input too, and may deliver messages while it is open, as
// the platform's dialog does. Every recorded call and every message is checked against:
// - a preview never requests a close;
// - on the older family with a password, the window is destroyed only after the verify entry
//   said yes;
// - close_confirmed never returns to 0;
// - no close is requested while checking_password;
// - WM_SETTEXT answers 0;
// and a preview, or the newer family, never asks for a password.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/messages.h"
#include "require.h"
#include "support/fresh_host.h"

namespace {

constexpr platform::window_handle saver = 90;
constexpr platform::window_handle parent = 1234;
constexpr int deepest_question = 2;

constexpr std::uint32_t vocabulary[] = {
    msg::WM_SETTEXT,     msg::WM_PAINT,       msg::WM_CLOSE,          msg::WM_SHOWWINDOW,  msg::WM_ACTIVATEAPP,
    msg::WM_SETCURSOR,   msg::WM_POWER,       msg::WM_HELP,           msg::WM_CONTEXTMENU, msg::WM_KEYDOWN,
    msg::WM_SYSKEYDOWN,  msg::WM_SYSCOMMAND,  msg::WM_TIMER,          msg::WM_MOUSEMOVE,   msg::WM_LBUTTONDOWN,
    msg::WM_RBUTTONDOWN, msg::WM_MBUTTONDOWN, msg::WM_POWERBROADCAST, msg::WM_APP,
};

constexpr platform::wparam commands[] = {msg::SC_NEXTWINDOW, msg::SC_PREVWINDOW, msg::SC_SCREENSAVE,
                                         msg::SC_MONITORPOWER, 0xF060 /* SC_CLOSE */};

struct run {
    FuzzedDataProvider* input = nullptr;
    bool preview = false;
    bool older = false;
    bool password = false;  // full screen on the older family, the registry says yes
    bool confirmed_once = false;
    int last_answer = -1;  // of the last question that returned; -1 before any
    int question_depth = 0;
    std::uint32_t now = 0;
    platform::point cursor{0, 0};
};

run current;

bool window_lives() { return scripted::setup().live_windows.contains(saver); }

void check_state() {
    if (close_confirmed != 0) current.confirmed_once = true;
    require(!current.confirmed_once || close_confirmed != 0, "close_confirmed went back to 0");
}

bool starts_with(std::string_view line, std::string_view prefix) { return line.substr(0, prefix.size()) == prefix; }

void observe(std::string_view line) {
    check_state();
    if (starts_with(line, "post_message(90,0x10,")) {
        require(!current.preview, "a preview requested a close");
        require(!checking_password, "a close was requested while checking_password");
    }
    if (starts_with(line, "default_window_procedure(90,0x10,") && current.older && current.password) {
        // The scripted default handling of WM_CLOSE destroys the window.
        require(current.last_answer == 1, "the window is destroyed without a yes from the verify entry");
    }
    if (starts_with(line, "call_verify_password(")) {
        require(current.older && !current.preview, "a password was asked for here");
    }
    if (starts_with(line, "load_module(") || starts_with(line, "read_user_registry_word(")) {
        require(!current.preview, "a preview loads the password hooks");
    }
}

platform::wparam draw_wparam(FuzzedDataProvider& input) {
    switch (input.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
        return input.ConsumeIntegralInRange<platform::wparam>(0, 0x13);
    case 1:
        return commands[input.ConsumeIntegralInRange<std::size_t>(0, std::size(commands) - 1)] |
               input.ConsumeIntegralInRange<platform::wparam>(0, 0xF);
    case 2:
        return 0;
    default:
        return input.ConsumeIntegral<std::uint32_t>();
    }
}

platform::lparam draw_lparam(FuzzedDataProvider& input) {
    return input.ConsumeBool() ? input.ConsumeIntegral<std::int32_t>() : input.ConsumeIntegralInRange<int>(0, 1);
}

// One event: the clock and the cursor move, then a message reaches the window procedure.
void deliver_one() {
    FuzzedDataProvider& input = *current.input;
    current.now += input.ConsumeIntegral<std::uint16_t>();
    scripted::setup().ticks = {current.now};
    if (input.ConsumeBool()) {
        current.cursor.x += input.ConsumeIntegral<std::int8_t>();
        current.cursor.y += input.ConsumeIntegral<std::int8_t>();
    }
    scripted::setup().cursor_positions = {current.cursor};
    const std::uint32_t number =
        input.ConsumeBool() ? vocabulary[input.ConsumeIntegralInRange<std::size_t>(0, std::size(vocabulary) - 1)]
                            : input.ConsumeIntegral<std::uint16_t>();
    const platform::wparam wparam = draw_wparam(input);
    const platform::lparam lparam = draw_lparam(input);
    const platform::lresult result = saver_window_proc(saver, number, wparam, lparam);
    if (number == msg::WM_SETTEXT) {
        require(result == 0, "WM_SETTEXT did not answer 0");
    }
    check_state();
}

bool deliver_input() {
    if (current.input->remaining_bytes() == 0 || !window_lives()) return false;
    deliver_one();
    return true;
}

std::int32_t answer_question(platform::window_handle) {
    FuzzedDataProvider& input = *current.input;
    ++current.question_depth;
    if (current.question_depth <= deepest_question) {
        const int during = input.ConsumeIntegralInRange<int>(0, 3);
        for (int i = 0; i < during && window_lives() && input.remaining_bytes() != 0; ++i) deliver_one();
    }
    --current.question_depth;
    std::int32_t answer = 0;
    switch (input.ConsumeIntegralInRange<int>(0, 2)) {
    case 0:
        answer = 0;
        break;
    case 1:
        answer = 1;
        break;
    default:
        answer = input.ConsumeIntegral<std::int32_t>();
        break;
    }
    current.last_answer = answer == 0 ? 0 : 1;
    return answer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    current = run{};
    current.input = &input;
    current.preview = input.ConsumeBool();
    current.older = input.ConsumeBool();
    const bool password_chosen = input.ConsumeBool();
    const bool ime = input.ConsumeBool();
    current.now = input.ConsumeIntegral<std::uint32_t>();
    current.cursor = {input.ConsumeIntegralInRange<std::int32_t>(-5000, 5000),
                      input.ConsumeIntegralInRange<std::int32_t>(-5000, 5000)};
    fuzz_context = std::string(current.preview ? "preview" : "full screen") +
                   (current.older ? ", older family" : ", newer family") + (password_chosen ? ", password chosen" : "");

    current.password = current.older && !current.preview && password_chosen;

    fresh_host();
    scripted::script& script = scripted::setup();
    script.older_family = current.older;
    script.new_window = saver;
    script.live_windows = {parent};
    script.client_rectangles[parent] = {0, 0, 152, 112};
    script.metrics = {{78, 1920}, {79, 1080}};
    script.registry = platform::registry_read::ok;
    script.registry_value = password_chosen ? 1 : 0;
    script.loadable_modules["PASSWORD.CPL"] = 0x7200;
    script.entries["PASSWORD.CPL"] = {"VerifyScreenSavePwd"};
    if (ime) {
        script.loaded_modules["IMM32.DLL"] = 0x7300;
        script.entries["IMM32.DLL"] = {"ImmAssociateContext"};
        script.attached_input_context = 0x5100;
    }
    script.ticks = {current.now};
    script.cursor_positions = {current.cursor};
    script.verify = answer_question;
    script.observe = observe;
    script.idle = deliver_input;

    saver_main(0x400000, current.preview ? "p 1234" : "s");
    return 0;
}
