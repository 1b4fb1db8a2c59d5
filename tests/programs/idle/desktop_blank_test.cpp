// What the desktop's own blank settings say, and the lines the watch prints for those that come
// no later than the saver: GNOME's idle-delay as gsettings answers, Plasma's power-management file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "programs/idle/shared/desktop_blank.h"

namespace {

// The setting text that gnome_blank attaches to the blank it returns, compared exactly.
const std::string gnome_setting = "GNOME's Screen Blank (Settings > Power; org.gnome.desktop.session idle-delay)";
// Used only as input to blank_lines; the Plasma test compares what and milliseconds, not this
// text.
const std::string plasma_dim =
    "Plasma's Dim screen (System Settings > Power Management, on AC power; [AC][DimDisplay] idleTime in "
    "~/.config/powermanagementprofilesrc)";
const std::string plasma_off =
    "Plasma's Turn off screen (System Settings > Power Management, on AC power; [AC][DPMSControl] idleTime in "
    "~/.config/powermanagementprofilesrc)";

// gnome_blank reads gsettings output of the form "uint32 N", with or without a trailing newline,
// as N seconds: "uint32 300" gives 300000 ms. A missing prefix, a sign, trailing letters, an error
// message or empty output gives no blank. So does 0, though the table would also accept a blank of
// 0 ms.
TEST(desktop_blank, gnome_idle_delay_as_gsettings_answers) {
    const struct {
        std::string answer;
        std::uint64_t milliseconds;  // 0: none
    } cases[] = {
        {"uint32 300\n", 300000},
        {"uint32 1", 1000},
        {"uint32 0\n", 0},
        {"", 0},
        {"No such schema \"org.gnome.desktop.session\"\n", 0},
        {"uint32 -5\n", 0},
        {"300\n", 0},
        {"uint32 3x\n", 0},
    };
    for (const auto& c : cases) {
        const auto blank = idle::gnome_blank(c.answer);
        // A missing result is counted as 0 so it can share one column with real values.
        EXPECT_EQ(blank ? blank->milliseconds : 0, c.milliseconds) << c.answer;
        if (blank) {
            EXPECT_EQ(blank->setting, gnome_setting);
        }
    }
}

// Only the [AC][DimDisplay] and [AC][DPMSControl] groups are read. Dim times are taken as
// milliseconds, and off times as seconds multiplied by 1000, as in 600 giving 600000. CRLF line
// ends are read like LF. The vectors are compared with EXPECT_EQ, so the order of results matters
// too.
TEST(desktop_blank, plasma_power_management_on_ac) {
    const struct {
        const char* what;
        std::string text;
        std::vector<std::pair<std::string, std::uint64_t>> expected;  // what it does, when
    } cases[] = {
        {"both, dim in milliseconds and off in seconds",
         "[AC]\nicon=battery-charging\n\n[AC][DPMSControl]\nidleTime=600\nlockBeforeTurnOff=0\n\n"
         "[AC][DimDisplay]\nidleTime=300000\n\n[Battery][DPMSControl]\nidleTime=120\n",
         {{"switches off", 600000}, {"dims", 300000}}},
        {"the battery's profile alone is not read", "[Battery][DimDisplay]\nidleTime=60000\n", {}},
        {"an action turned off has no group", "[AC][SuspendSession]\nidleTime=900000\n", {}},
        {"0 and a value that is not a number are none",
         "[AC][DimDisplay]\nidleTime=0\n[AC][DPMSControl]\nidleTime=ten\n",
         {}},
        {"written on Windows", "[AC][DimDisplay]\r\nidleTime=120000\r\n", {{"dims", 120000}}},
        {"no file", "", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<std::string, std::uint64_t>> got;
        for (const idle::desktop_blank& b : idle::plasma_blanks(c.text)) got.emplace_back(b.what, b.milliseconds);
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

// blank_lines keeps each blank whose milliseconds are no more than the saver's seconds times 1000
// and lists them earliest first. 600001 is dropped against 600 s, 599500 is printed as 599 s, and
// 600000 counts as no later. With 299 s, the earliest blank, at 300000, already comes after
// 299000, so no line is returned.
TEST(desktop_blank, a_line_for_each_that_comes_no_later_than_the_saver_the_earliest_first) {
    const std::vector<idle::desktop_blank> blanks = {{"switches off", 600000, plasma_off},
                                                     {"blanks", 300000, gnome_setting},
                                                     {"dims", 599500, plasma_dim},
                                                     {"switches off", 600001, plasma_off}};
    EXPECT_EQ(idle::blank_lines(blanks, 600),
              (std::vector<std::string>{
                  "vellomar: the desktop blanks the screen after 300 s, no later than the saver's 600 s: set " +
                      gnome_setting + " above 600 s, or to never",
                  "vellomar: the desktop dims the screen after 599 s, no later than the saver's 600 s: set " +
                      plasma_dim + " above 600 s, or to never",
                  "vellomar: the desktop switches off the screen after 600 s, no later than the saver's 600 s: set " +
                      plasma_off + " above 600 s, or to never"}));
    EXPECT_TRUE(idle::blank_lines(blanks, 299).empty());
}

}  // namespace
