/*
 * Gathers the blanking timers of whichever desktops XDG_CURRENT_DESKTOP names, reading GNOME's
 * through gsettings and Plasma's from its profile file. A list naming both gives both. A missing
 * command, file or setting yields empty text, which the parsers turn into no entries.
 */
#include "programs/idle/shared/desktop_settings.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace idle {

namespace {

// Whether XDG_CURRENT_DESKTOP, a list separated by colons, names the desktop.
bool session_of(const std::string& desktop) {
    const char* names = std::getenv("XDG_CURRENT_DESKTOP");
    if (names == nullptr) return false;
    std::istringstream list(names);
    // Each entry must match whole: "ubuntu:GNOME" names GNOME, "GNOME-Classic" does not.
    for (std::string name; std::getline(list, name, ':');) {
        if (name == desktop) return true;
    }
    return false;
}

std::string gsettings_answer() {
    // NOLINTNEXTLINE(cert-env33-c): a fixed command, nothing of the user's in it
    FILE* answer = popen("gsettings get org.gnome.desktop.session idle-delay 2>/dev/null", "r");
    if (answer == nullptr) return {};
    std::string text;
    char buffer[256];
    while (std::fgets(buffer, sizeof(buffer), answer) != nullptr) text += buffer;
    pclose(answer);
    return text;
}

std::string plasma_file() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // An empty XDG_CONFIG_HOME counts as unset and falls back to HOME/.config. With neither set,
    // nothing is read.
    const std::string folder = config != nullptr && *config != '\0' ? config
                               : home != nullptr                    ? std::string(home) + "/.config"
                                                                    : std::string();
    if (folder.empty()) return {};
    std::ifstream file(folder + "/powermanagementprofilesrc");
    std::ostringstream text;
    // A file that did not open yields an empty text, which holds no groups.
    text << file.rdbuf();
    return text.str();
}

}  // namespace

std::vector<desktop_blank> read_desktop_blanks() {
    std::vector<desktop_blank> blanks;
    if (session_of("GNOME")) {
        if (const auto gnome = gnome_blank(gsettings_answer())) blanks.push_back(*gnome);
    }
    if (session_of("KDE")) {
        for (const desktop_blank& b : plasma_blanks(plasma_file())) blanks.push_back(b);
    }
    return blanks;
}

}  // namespace idle
