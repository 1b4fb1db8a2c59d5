#pragma once
// The command line of the native saver: the design's switches, passed on to the host as they
// are, and the XScreenSaver conventions, turned into a preview in an X window.
#include <cstdint>
#include <string>
#include <vector>

namespace hack {

struct launch {
    enum class kind {
        switches,     // the design's tail, for the host's grammar as it stands
        preview,      // a preview in `window`; 0 means the root window
        own_window,   // a preview in a top-level window of its own, width by height
        background,   // the saver on every output's background layer (Wayland only)
        idle,         // the idle watcher, vellomar-idle, with idle_seconds
        idle_status,  // the status of the session's idle watcher (vellomar-idle --status)
        refused,      // print `complaint` and the usage line, end with -1
    };
    kind what = kind::switches;
    std::string switches;
    std::uint32_t window = 0;
    std::int32_t width = 1280;
    std::int32_t height = 720;
    std::uint64_t idle_seconds = 0;
    bool needs_display = false;  // the mode draws, so an X server must be there
    bool x11 = false;            // --x11: X11 even in a Wayland session
    std::string complaint;       // empty: the usage line alone says it
};

inline constexpr const char* usage_line =
    "usage: vellomar [--x11] [/s | /p ID | /l ID | /c[:ID] | /a | -root | -window-id ID | -window [-geometry WxH] | "
    "--background | --idle SECONDS | --idle-status]";

// xscreensaver_window is the XSCREENSAVER_WINDOW variable, or null when it is not set.
launch read_options(const std::vector<std::string>& given, const char* xscreensaver_window);

// The command line that the host reads: the program's name, then the switches.
std::string command_line(const std::string& switches);

// Whether the plan runs on the Wayland compositor that wayland_display (WAYLAND_DISPLAY, null when
// it is not set) names: /s, -window and --background do, unless --x11 was given. Windows given by
// an id (-root, -window-id, XSCREENSAVER_WINDOW, /p ID) are X windows, so those stay on X11.
bool on_wayland(const launch& plan, const char* wayland_display);

// A window id in decimal, or in hex after 0x; 0 when the text is not one.
std::uint32_t read_window_id(const std::string& text);

}  // namespace hack
