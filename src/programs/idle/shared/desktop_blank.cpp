/*
 * Reads the desktop's blanking timers out of the text its settings give and turns them into
 * warnings. gnome_blank parses one gsettings answer. plasma_blanks walks the profile file line by
 * line, remembering the last group header seen. Both keep only timers that are not 0, converted to
 * milliseconds. blank_lines then sorts these entries and words those that would hide the saver.
 */
#include "programs/idle/shared/desktop_blank.h"

#include <algorithm>
#include <sstream>

namespace idle {

namespace {

// A count of digits alone, with blanks around it; none otherwise.
std::optional<std::uint64_t> number_in(const std::string& text) {
    // Leading blanks are spaces and tabs only, while trailing ones also take the line end. So "
    // 300\n" reads 300, but "\n300" has no number.
    const std::size_t first = text.find_first_not_of(" \t");
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    if (first == std::string::npos) return std::nullopt;
    std::uint64_t value = 0;
    // last is never npos here: the character at first is not a blank, so last is at or after it.
    for (std::size_t i = first; i <= last; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        // Past any blank time a user sets, and far from overflowing.
        if (value > 1'000'000'000'000) return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
    }
    return value;
}

constexpr const char* plasma_place = "System Settings > Power Management, on AC power";

}  // namespace

std::optional<desktop_blank> gnome_blank(const std::string& answer) {
    const std::string type = "uint32 ";
    // For example, "uint32 300\n" gives 300 seconds, which becomes 300000 ms. Any other type word,
    // or an empty answer, gives none.
    if (!answer.starts_with(type)) return std::nullopt;
    const std::optional<std::uint64_t> seconds = number_in(answer.substr(type.size()));
    if (!seconds || *seconds == 0) return std::nullopt;
    return desktop_blank{"blanks", *seconds * 1000,
                         "GNOME's Screen Blank (Settings > Power; org.gnome.desktop.session idle-delay)"};
}

std::vector<desktop_blank> plasma_blanks(const std::string& text) {
    // DimDisplay counts in milliseconds and DPMSControl in seconds, so each entry carries its own
    // factor to milliseconds.
    const struct {
        const char* group;
        const char* what;
        std::uint64_t milliseconds_per_unit;
        const char* setting;
    } known[] = {
        {"[AC][DimDisplay]", "dims", 1, "Plasma's Dim screen"},
        {"[AC][DPMSControl]", "switches off", 1000, "Plasma's Turn off screen"},
    };
    std::vector<desktop_blank> blanks;
    std::istringstream lines(text);
    std::string group;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Every header replaces the group and is compared whole, so an idleTime under
        // "[Battery][DPMSControl]" or any other profile is skipped.
        if (line.starts_with("[")) {
            group = line;
            continue;
        }
        const std::string key = "idleTime=";
        if (!line.starts_with(key)) continue;
        for (const auto& k : known) {
            const std::optional<std::uint64_t> value = number_in(line.substr(key.size()));
            // For example, "idleTime=600" under "[AC][DPMSControl]" becomes a "switches off" entry
            // of 600000 ms.
            if (group == k.group && value && *value != 0) {
                blanks.push_back({k.what, *value * k.milliseconds_per_unit,
                                  std::string(k.setting) + " (" + plasma_place + "; " + k.group +
                                      " idleTime in ~/.config/powermanagementprofilesrc)"});
            }
        }
    }
    return blanks;
}

// The earliest first, as the user meets them.
std::vector<std::string> blank_lines(std::vector<desktop_blank> blanks, std::uint64_t saver_seconds) {
    // With equal times, stable_sort keeps the input order, GNOME's before Plasma's.
    std::stable_sort(blanks.begin(), blanks.end(),
                     [](const desktop_blank& a, const desktop_blank& b) { return a.milliseconds < b.milliseconds; });
    std::vector<std::string> lines;
    for (const desktop_blank& b : blanks) {
        // The comparison is in milliseconds and counts equal as no later. With a 300 s saver, a
        // timer of 300000 ms is reported and 300001 is not.
        if (b.milliseconds > saver_seconds * 1000) continue;
        const std::string saver = std::to_string(saver_seconds) + " s";
        // Whole seconds, cut down: a dim of 299500 ms prints as 299 s.
        const std::string blank = std::to_string(b.milliseconds / 1000) + " s";
        lines.push_back("vellomar: the desktop " + b.what + " the screen after " + blank +
                        ", no later than the saver's " + saver + ": set " + b.setting + " above " + saver +
                        ", or to never");
    }
    return lines;
}

}  // namespace idle
