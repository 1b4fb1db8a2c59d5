#pragma once
// What the Wayland program needs from the backend beyond the seam: the connection, the outputs
// for its supervisor, and the surfaces that stand for a window the saver draws in. The command
// line it hands over goes to posix_host::set_command_line (platform/posix/command_line.h).
//  [x] real: the connection, a source of the process's event loop (which the supervisor runs
//      too); the outputs and the binding to one; a background layer surface and a toplevel of
//      its own, each a window to draw in
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace wayland {

// A saver under the supervisor, or a supervisor under the idle watch, leaves the report of a lost
// compositor to its parent, which sees the loss too: one line for the fault, not one per process.
void leave_loss_report_to_parent();

// Connects to the compositor that WAYLAND_DISPLAY names, once; false when there is none.
bool connect();

// Whether the compositor offers a shell for the saver in full screen (the layer shell of sway,
// Hyprland, KWin..., or else xdg-shell) or on the background (the layer shell); false after one
// line on stderr saying what it lacks, the line a window that cannot be made gives.
bool offers_full_screen();
bool offers_background();

// An output as the compositor describes it: its name (such as "HEADLESS-1"), its size in surface
// coordinates and its scale.
struct output_description {
    std::string name;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t scale = 1;

    bool operator==(const output_description&) const = default;
};

// The outputs announced so far and named, in the order they came.
std::vector<output_description> outputs();

// Binds the saver of this process to the named output: /s covers it, --background lies on it.
// false when there is no output of that name.
bool bind_output(const std::string& name);

// Waits until the compositor has handled every request so far, with the events it sent before.
void sync();

// Whether EGL gives desktop OpenGL here; false after one line on stderr saying why not.
bool can_draw();

// A surface on the background layer of the bound output, without input: a window for the saver
// to draw in (as /p HANDLE). 0, after one line on stderr, when it cannot be made.
platform::window_handle open_background();

// A toplevel of its own, width by height surface coordinates, titled "Vellomar (additive)", with
// the app_id "vellomar", closed by the compositor's close request. 0 when it cannot be made.
platform::window_handle open_own_window(std::int32_t width, std::int32_t height);

}  // namespace wayland
