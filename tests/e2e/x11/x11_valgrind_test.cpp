// vellomar /s under valgrind's memcheck for a few seconds of drawing, ended by a key as a user
// would: no error may be reported, but for what the suppression file leaves to the GL and X
// libraries themselves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/x11_session.h"

namespace {

using namespace e2e;
namespace fs = std::filesystem;

constexpr int found_errors = 99;

TEST(x11_valgrind, full_screen_draws_and_ends_without_a_memory_error) {
    // A small screen keeps the software renderer's frames short under the emulation.
    x_server x(320, 240);
    const fs::path log = fs::temp_directory_path() / ("vellomar-valgrind-" + std::to_string(::getpid()) + ".log");
    process saver =
        spawn({"valgrind", "--error-exitcode=" + std::to_string(found_errors),
               std::string("--suppressions=") + VALGRIND_SUPPRESSIONS, "--log-file=" + log.string(), VELLOMAR, "/s"},
              {x.environment()}, 600s);
    const bool drew = wait_for_drawing(x, "root", 300s).has_value();
    if (drew) std::this_thread::sleep_for(3s);
    x.tool({"xdotool", "key", "a"});
    const std::optional<int> status = wait_for_exit(saver, 120s);
    stop(saver);
    std::stringstream report;
    report << std::ifstream(log).rdbuf();
    fs::remove(log);

    EXPECT_TRUE(drew);
    ASSERT_TRUE(status) << "still running after the key";
    EXPECT_EQ(*status, 0) << report.str();
    EXPECT_NE(report.str().find("ERROR SUMMARY: 0 errors"), std::string::npos) << report.str();
}

}  // namespace
