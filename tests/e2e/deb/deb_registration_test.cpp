// The registration step as a user takes it, with the package installed: as a user of the test's
// own, vellomar-xscreensaver-add, then XScreenSaver's daemon, `xscreensaver-command -select N`
// with N the new line's place in the merged list, and `-deactivate`.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <thread>

#include "support/xscreensaver_session.h"

namespace {

using namespace e2e;
namespace fs = std::filesystem;

constexpr const char* saver_user = "vellomar-deb-e2e";
constexpr const char* installed_hack = "/usr/libexec/xscreensaver/vellomar";

struct registration_case {
    const char* name;
    const char* before;  // a ~/.xscreensaver of the table of vellomar-xscreensaver-add, or none
    int position;        // where the new line sits in XScreenSaver's merged list, counted by hand
};

void PrintTo(const registration_case& c, std::ostream* out) { *out << c.name; }

// No file: the daemon puts the system's hacks after the user's list, so the new line is first.
// The file xscreensaver-settings wrote lists 249 hacks (disabled ones included) and the new line
// comes after them.
const registration_case cases[] = {
    {"no_file", nullptr, 1},
    {"settings_written", "settings_written/before", 250},
};

class deb_registration : public ::testing::TestWithParam<registration_case> {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the daemon as a user of its own";
        if (!fs::exists(VELLOMAR_DEB))
            GTEST_SKIP() << "no package at " << VELLOMAR_DEB << ": ./build.sh package makes it";
        ASSERT_EQ(run({"dpkg-query", "-S", installed_hack}).status, 0) << "the package is not installed";
        const auto cannot = make_saver_user(saver_user);
        ASSERT_FALSE(cannot) << *cannot;
        session.emplace(saver_user, "vellomar-deb");
        if (GetParam().before != nullptr) {
            fs::copy_file(fs::path(XSCREENSAVER_ADD_CASES) / GetParam().before,
                          fs::path(session->home) / ".xscreensaver");
        }
        session->start_server();
    }

    // The hacks the daemon runs for the user, as the programs they were started from.
    std::vector<std::string> running_hacks() const {
        std::vector<std::string> programs;
        std::istringstream ids(run({"pgrep", "-u", saver_user, "-x", "vellomar"}).out);
        // A hack that has ended but is not yet reaped has no program any more.
        for (std::string id; ids >> id;) {
            std::error_code ended;
            const fs::path program = fs::read_symlink("/proc/" + id + "/exe", ended);
            if (!ended) programs.push_back(program.string());
        }
        return programs;
    }

    std::optional<daemon_session> session;
};

TEST_P(deb_registration, the_added_line_is_selectable_and_draws_the_installed_hack) {
    const command_result added = run(session->as_user({"vellomar-xscreensaver-add"}));
    ASSERT_EQ(added.status, 0) << added.out << added.err;
    std::cout << added.out;

    const std::optional<picture> shown = session->command_until_drawn({"-select", std::to_string(GetParam().position)});
    const std::string log = run({"cat", session->log()}).out;
    ASSERT_TRUE(shown) << "daemon log:\n" << log;
    EXPECT_EQ(running_hacks(), std::vector<std::string>{installed_hack}) << log;
    const figure f = measure_figure(*shown);
    EXPECT_NEAR(f.centre_x, 400, 0.03 * 800);
    EXPECT_NEAR(f.centre_y, 300, 0.03 * 600);

    ASSERT_EQ(run(session->as_user({"xscreensaver-command", "-deactivate"})).status, 0);
    for (int wait = 0; wait < 300 && !running_hacks().empty(); ++wait) std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(running_hacks().empty());
}

INSTANTIATE_TEST_SUITE_P(cases, deb_registration, ::testing::ValuesIn(cases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
