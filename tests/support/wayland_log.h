#pragma once
// The protocol log that libwayland writes with WAYLAND_DEBUG=1, a line a message: a request as
// "[time] -> OBJECT@N.NAME(ARGUMENTS)", an event as "[time] OBJECT@N.NAME(ARGUMENTS)", arguments
// separated by ", ". The tests read what the saver asked of a compositor and what it drew from it
// where the compositor gives no screenshots.
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace support {

// The arguments of the message NAME of an OBJECT ("-> wl_surface" for a request, "] wl_callback"
// for an event), or nothing when the line writes another message.
std::optional<std::vector<std::string>> wayland_message(const std::string& line, const std::string& object,
                                                        const std::string& name);

// A number as the log writes it, or an object's ("new id wl_callback@25", "wl_output@9").
int number_in(const std::string& argument);

// The size of the shared-memory buffer that the line's wl_shm_pool.create_buffer makes (Mesa's
// software EGL makes its buffers so), or nothing for another line.
std::optional<std::pair<int, int>> buffer_size(const std::string& line);

// The frame callbacks that the compositor answered, of those the client asked with
// wl_surface.frame: not the callbacks of its round trips.
class answered_frames {
public:
    void read(const std::string& line);
    int count() const { return answered; }

private:
    std::set<int> asked;
    int answered = 0;
};

}  // namespace support
