// vellomar under Debian's XScreenSaver daemon, configured with this hack alone. The daemon
// refuses to launch hacks as root, so the server, the daemon and its command run as a user of
// their own, with the installed package's hack, or a copy of the built one where that user may
// run it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "support/xscreensaver_session.h"

namespace {

using namespace e2e;
namespace fs = std::filesystem;

constexpr const char* saver_user = "vellomar-e2e";

class x11_daemon : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the daemon as a user of its own";
        if (const auto cannot = make_saver_user(saver_user)) GTEST_SKIP() << *cannot;
        session.emplace(saver_user, "vellomar-daemon");
        // The package's hack once the package is built (the fixture installs it), else a copy.
        if (fs::exists(VELLOMAR_DEB)) {
            hack = "/usr/libexec/xscreensaver/vellomar";
            ASSERT_EQ(run({"dpkg-query", "-S", hack.string()}).status, 0) << "the package is not installed";
        } else {
            hack = fs::path(session->folder) / "vellomar";
            fs::copy_file(VELLOMAR, hack);
        }
        session->select_only(hack.string());
        session->start_server();
    }

    bool hack_runs() const { return run({"pgrep", "-u", saver_user, "-f", hack.string()}).status == 0; }

    fs::path hack;
    std::optional<daemon_session> session;
};

TEST_F(x11_daemon, activating_runs_vellomar_on_the_saver_window_and_deactivating_ends_it) {
    const std::optional<picture> shown = session->command_until_drawn({"-activate"});
    ASSERT_TRUE(shown) << "daemon log:\n" << run({"cat", session->log()}).out;
    EXPECT_TRUE(hack_runs());
    const figure f = measure_figure(*shown);
    EXPECT_NEAR(f.centre_x, 400, 0.03 * 800);
    EXPECT_NEAR(f.centre_y, 300, 0.03 * 600);
    // The hack's window sits in the daemon's.
    const std::string tree = session->x->tool({"xwininfo", "-root", "-tree"}).out;
    const std::size_t daemon_window = tree.find("\"XScreenSaver\"");
    ASSERT_NE(daemon_window, std::string::npos) << tree;
    EXPECT_NE(tree.find("\"Preview\": (\"vellomar\" \"WindowsScreenSaverClass\")", daemon_window), std::string::npos)
        << tree;

    ASSERT_EQ(run(session->as_user({"xscreensaver-command", "-deactivate"})).status, 0);
    for (int wait = 0; wait < 300 && hack_runs(); ++wait) std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(hack_runs());
    EXPECT_TRUE(windows_named(*session->x, "Preview").empty());
}

}  // namespace
