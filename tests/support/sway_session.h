#pragma once
// A headless sway of the test's own (sway.sh), run as a user of its own since sway refuses root;
// its outputs, screenshots (grim), keys (wtype) and a pointer (wayland_pointer, the
// virtual-pointer client beside this file).
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/compositor_session.h"
#include "support/figure.h"
#include "support/picture.h"
#include "support/processes.h"

namespace e2e {

using support::figure;
using support::measure_figure;
using support::picture;
using support::shows_figure;

class sway_session : public compositor_session {
public:
    // The first output, HEADLESS-1, gets the given mode and scale; the config may add more (a bar).
    // With a host (the path of another compositor's socket), the outputs are windows on it,
    // WL-1 and so on (nested_sway_session.h).
    explicit sway_session(const std::string& user, int width = 800, int height = 600, int scale = 1,
                          const std::string& config = {}, const std::string& host = {});
    ~sway_session() override;
    sway_session(const sway_session&) = delete;
    sway_session& operator=(const sway_session&) = delete;

    std::vector<desktop_output> outputs() const override { return made; }
    bool offers_layer_shell() const override { return true; }

    command_result swaymsg(const std::vector<std::string>& arguments) const;
    // Adds an output and gives it a mode, a position and a scale; returns its name.
    std::string add_output(int x, int y, int width, int height, int scale);
    // The output's contents, in its pixels.
    std::optional<picture> shot(const std::string& output) const override;
    // Polls until the output shows the saver's figure (a clearly bright centre).
    std::optional<picture> wait_for_figure(const std::string& output, std::chrono::seconds limit = 60s) const;
    // Polls until the output's picture has changed `count` times.
    bool wait_for_frames(const std::string& output, int count, std::chrono::seconds limit = 60s) const;
    // A pointer device for the seat, which then has a pointer from before the saver starts; moves
    // to X, Y of a layout WIDTH by HEIGHT, or by DX, DY, returning once sway has handled them.
    void add_pointer();
    void pointer_to(int x, int y, int layout_width, int layout_height);
    void pointer_by(int dx, int dy);
    // Presses and releases the button of that evdev code (BTN_LEFT is 0x110).
    void click(std::uint32_t code);
    // A keyboard device for the seat (wayland_keyboard) that lives until the session ends, and
    // presses or lets go the key of that evdev code (KEY_ENTER is 28), returning once sway has
    // handled it.
    void add_keyboard();
    void key(std::uint32_t code, bool pressed);
    // Types the text with wtype until the process has ended; returns its status, or nothing when
    // it runs on. wtype's keyboard is a device of its own that comes and goes with each run, and
    // the saver binds it once the seat announces it, which may be after wtype's key: so each try
    // waits a little longer (wtype -s) before the key.
    std::optional<int> key_until_exit(process& p, const std::string& text) const;
    std::string tree() const { return swaymsg({"-t", "get_tree"}).out; }

protected:
    // Starts another wlroots compositor the way sway.sh starts sway, with these outputs.
    sway_session(const std::string& user, const std::string& script, const std::vector<std::string>& arguments,
                 const std::string& name, std::vector<desktop_output> outputs);
    // An output that went away.
    void forget_output(const std::string& name);

private:
    process pointer_device;
    int pointer_moves = 0;
    void move_pointer(const std::string& command);
    process keyboard_device;
    int key_changes = 0;
    std::vector<desktop_output> made;
    std::string output_prefix;  // of the outputs' names, before their number
    int outputs_made = 1;
};

}  // namespace e2e
