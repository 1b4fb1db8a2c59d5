// What vellomar does in a Wayland session whose compositor fails it: none there, one without a
// shell, no EGL, and the compositor killed while /s runs. Each gets one line naming the fault.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/sway_session.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// The user that the sway session runs as.
constexpr const char* wayland_user = "vellomar-wl-e2e";

// Splits on newlines; a trailing newline adds no empty line, so "x\n" is one line.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A fresh folder to serve as XDG_RUNTIME_DIR, removed with everything in it when the folder object
// ends; it cannot be copied, so only one object removes it.
struct runtime_folder {
    std::string path;
    runtime_folder() {
        std::string pattern = (fs::temp_directory_path() / "vellomar-wl-fault-XXXXXX").string();
        // mkdtemp fills in the XXXXXX of the string's own buffer.
        path = ::mkdtemp(pattern.data());
    }
    ~runtime_folder() { fs::remove_all(path); }
    runtime_folder(const runtime_folder&) = delete;
    runtime_folder& operator=(const runtime_folder&) = delete;
};

TEST(wayland_fault, no_compositor_at_wayland_display_is_one_line_and_255) {
    runtime_folder runtime;
    // The folder is new and empty, so no socket named nobody-here can be in it.
    for (const char* mode : {"/s", "--background", "-window"}) {
        const command_result r =
            run({VELLOMAR, mode}, {"XDG_RUNTIME_DIR=" + runtime.path, "WAYLAND_DISPLAY=nobody-here"});
        EXPECT_EQ(r.status, 255) << mode;
        const auto lines = lines_of(r.err);
        ASSERT_EQ(lines.size(), 1u) << mode << ": " << r.err;
        EXPECT_NE(lines[0].find("cannot connect to the Wayland compositor nobody-here"), std::string::npos) << lines[0];
    }
}

TEST(wayland_fault, a_compositor_without_a_shell_is_one_line_and_255) {
    runtime_folder runtime;
    const std::string ready = runtime.path + "/ready";
    // The compositor's output and errors both go to the ready file, which is read until it says
    // ready, that is, until the socket listens; after 60 seconds the cases run anyway.
    process compositor = spawn({BARE_COMPOSITOR, "bare-0"}, {"XDG_RUNTIME_DIR=" + runtime.path}, 120s, ready, ready);
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < end) {
        std::ifstream in(ready);
        std::string word;
        if (in >> word && word == "ready") break;
        std::this_thread::sleep_for(50ms);
    }
    // Each mode names the protocol it lacks: /s takes either shell, --background only the layer
    // shell, and -window only xdg-shell.
    const struct {
        const char* mode;
        const char* fault;
    } cases[] = {
        {"/s", "offers neither the layer shell nor xdg-shell"},
        {"--background", "offers no layer shell"},
        {"-window", "offers no xdg-shell"},
    };
    for (const auto& c : cases) {
        const command_result r = run({VELLOMAR, c.mode}, {"XDG_RUNTIME_DIR=" + runtime.path, "WAYLAND_DISPLAY=bare-0"});
        EXPECT_EQ(r.status, 255) << c.mode;
        const auto lines = lines_of(r.err);
        ASSERT_EQ(lines.size(), 1u) << c.mode << ": " << r.err;
        EXPECT_NE(lines[0].find(c.fault), std::string::npos) << lines[0];
    }
    stop(compositor);
}

class wayland_fault_on_sway : public ::testing::Test {
protected:
    // Built in SetUp rather than as a member, so that an unavailable sway can skip the case before
    // it starts.
    void SetUp() override {
        sway.emplace(wayland_user);
        if (sway->unavailable()) GTEST_SKIP() << *sway->unavailable();
    }
    std::optional<sway_session> sway;
};

TEST_F(wayland_fault_on_sway, no_egl_is_one_line_and_0_as_a_display_without_glx) {
    // glvnd finds no EGL vendor library in an empty folder.
    const command_result r = run(sway->as_user({"env", "__EGL_VENDOR_LIBRARY_DIRS=/nonexistent", VELLOMAR, "/s"}));
    // 0, not 255: the saver treats no EGL as it does a display without GLX.
    EXPECT_EQ(r.status, 0);
    const auto lines = lines_of(r.err);
    ASSERT_EQ(lines.size(), 1u) << r.err;
    EXPECT_NE(lines[0].find("no EGL"), std::string::npos) << lines[0];
}

TEST_F(wayland_fault_on_sway, the_compositor_killed_during_full_screen_ends_it_with_255_at_once) {
    process saver = sway->start({VELLOMAR, "/s"}, "saver.log");
    // The figure is waited for first, so that the kill meets a saver that is drawing.
    ASSERT_TRUE(sway->wait_for_figure("HEADLESS-1"));
    // Taken just before the kill; the time to exit goes into the test's properties.
    const auto killed = std::chrono::steady_clock::now();
    sway->kill_compositor();
    const std::optional<int> status = wait_for_exit(saver, 60s);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - killed);
    ASSERT_TRUE(status) << "the saver ran on without its compositor";
    RecordProperty("milliseconds_to_exit", static_cast<int>(took.count()));
    EXPECT_EQ(*status, 255);
    const auto lines = lines_of(sway->log_text("saver.log"));
    // The saver's log holds that one line and nothing else.
    ASSERT_EQ(lines.size(), 1u) << sway->log_text("saver.log");
    EXPECT_NE(lines[0].find("lost the connection to the Wayland compositor"), std::string::npos) << lines[0];
}

}  // namespace
}  // namespace e2e
