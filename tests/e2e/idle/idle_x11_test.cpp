// vellomar --idle on Xvfb alone: what only X11 has. While the watch's saver shows, the X server's
// own saver is on (the watch is its external saver), which hides the watch's saver from the
// window tree; and the desktop's own blank time, read from a home of the test's own.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>

#include "idle_worlds.h"
#include "support/wait_until.h"

namespace e2e {
namespace {

using support::wait_until;

void write_file(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// One saver at a time on X11: while the watch's saver shows, the X server's saver is on and leaves
// the topmost window, the watch's saver, out of the root's tree; a `vellomar /s` started then
// finds the running saver all the same and ends at once with 0 (a second saver would run until
// input), and the watch's saver runs on (a second one would take the focus from it, which ends
// it).
TEST(idle_watch_x11, a_saver_started_while_the_watchs_saver_shows_ends_at_once_with_0) {
    xvfb_world w;
    w.start_watch("watch.log");
    const pid_t watch = w.watch_pid("watch.log");
    ASSERT_GT(watch, 0);
    ASSERT_TRUE(wait_until([&] { return !children_of(watch).empty(); }));
    w.expect_saver_everywhere();
    const std::vector<pid_t> savers = children_of(watch);

    process by_hand = w.start_saver_by_hand();
    const std::optional<int> status = wait_for_exit(by_hand, 30s);
    stop(by_hand);
    EXPECT_EQ(status, 0) << file_bytes(w.runtime_folder() + "/by-hand.log");
    EXPECT_EQ(children_of(watch), savers) << "the watch's saver did not run on";
}

// The desktop's own blank time, read from a home of the test's own: GNOME's idle-delay through
// gsettings on GSettings' keyfile backend (its schema's default, 300, where the file does not
// set it), Plasma's power-management file; one line at the start for each that comes no later than
// the saver's 600 s, only in a session of that desktop.
TEST(idle_watch_x11, the_desktops_own_blank_before_the_saver_is_one_line_at_the_start) {
    const std::string gnome = "vellomar: the desktop blanks the screen after 300 s, no later than the saver's 600 s: "
                              "set GNOME's Screen Blank (Settings > Power; org.gnome.desktop.session idle-delay) "
                              "above 600 s, or to never\n";
    const std::string plasma_where = " (System Settings > Power Management, on AC power; ";
    const std::string plasma_dim = "vellomar: the desktop dims the screen after 120 s, no later than the saver's "
                                   "600 s: set Plasma's Dim screen" +
                                   plasma_where +
                                   "[AC][DimDisplay] idleTime in ~/.config/powermanagementprofilesrc) above 600 s, or "
                                   "to never\n";
    const std::string plasma_off = "vellomar: the desktop switches off the screen after 600 s, no later than the "
                                   "saver's 600 s: set Plasma's Turn off screen" +
                                   plasma_where +
                                   "[AC][DPMSControl] idleTime in ~/.config/powermanagementprofilesrc) above 600 s, or "
                                   "to never\n";
    const std::string gnome_300 = "[org/gnome/desktop/session]\nidle-delay=uint32 300\n";
    const std::string gnome_900 = "[org/gnome/desktop/session]\nidle-delay=uint32 900\n";
    const std::string plasma_file = "[AC][DPMSControl]\nidleTime=600\n[AC][DimDisplay]\nidleTime=120000\n";
    const struct {
        const char* what;
        std::string desktop;
        std::string keyfile;  // GSettings' keyfile; none when empty
        std::string plasma;   // powermanagementprofilesrc; none when empty
        std::string lines;
    } cases[] = {
        {"GNOME's 300 s", "GNOME", gnome_300, "", gnome},
        {"GNOME's default", "ubuntu:GNOME", "", "", gnome},
        {"GNOME's 900 s", "GNOME", gnome_900, plasma_file, ""},
        {"Plasma's dim and off", "KDE", gnome_300, plasma_file, plasma_dim + plasma_off},
        {"another desktop", "sway", gnome_300, plasma_file, ""},
    };
    for (const auto& c : cases) {
        xvfb_world w;
        const std::string config = w.runtime_folder() + "/config";
        std::filesystem::create_directories(config + "/glib-2.0/settings");
        if (!c.keyfile.empty()) write_file(config + "/glib-2.0/settings/keyfile", c.keyfile);
        if (!c.plasma.empty()) write_file(config + "/powermanagementprofilesrc", c.plasma);
        w.start_watch("watch.log", "600",
                      {"XDG_CURRENT_DESKTOP=" + c.desktop, "HOME=" + w.runtime_folder(), "XDG_CONFIG_HOME=" + config,
                       "GSETTINGS_BACKEND=keyfile"});
        const pid_t watch = w.watch_pid("watch.log");
        ASSERT_GT(watch, 0);
        // The status is served once the start is done.
        EXPECT_TRUE(wait_until([&] { return w.idle_status().status == 0; })) << c.what;
        ASSERT_EQ(kill(watch, SIGTERM), 0);
        EXPECT_EQ(w.watch_status("watch.log", 30s), 0) << c.what;
        EXPECT_EQ(w.watch_log("watch.log"),
                  "vellomar: idle source X11 IDLETIME, idle time 600 s\n" + no_logind_line + c.lines)
            << c.what;
    }
}

}  // namespace
}  // namespace e2e
