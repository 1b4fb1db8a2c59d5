/*
 * Parses lines of the libwayland debug log by hand. wayland_message finds an object's message and
 * splits its argument text. buffer_size and answered_frames build on it to read buffer dimensions
 * and to count frame callbacks that were answered.
 */
#include "support/wayland_log.h"

#include <cctype>

namespace support {

// std::regex is not used: GCC 12 warns of its own code under AddressSanitizer.
std::optional<std::vector<std::string>> wayland_message(const std::string& line, const std::string& object,
                                                        const std::string& name) {
    // Only the first occurrence of the object is tried; the digits of its id are skipped, so any
    // id matches.
    const std::size_t at = line.find(object + "@");
    if (at == std::string::npos) return std::nullopt;
    std::size_t i = at + object.size() + 1;
    while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])) != 0) ++i;
    const std::string opening = "." + name + "(";
    const std::size_t closing = line.rfind(')');
    // The last ')' closes the arguments, so arguments that contain parentheses stay whole.
    if (line.compare(i, opening.size(), opening) != 0 || closing == std::string::npos || closing < i + opening.size()) {
        return std::nullopt;
    }
    std::vector<std::string> arguments;
    std::string rest = line.substr(i + opening.size(), closing - i - opening.size());
    // Splits on ", "; empty parentheses give one empty argument.
    for (std::size_t comma; (comma = rest.find(", ")) != std::string::npos; rest.erase(0, comma + 2)) {
        arguments.push_back(rest.substr(0, comma));
    }
    arguments.push_back(rest);
    return arguments;
}

// Takes the text after the last '@', or all of it when there is none; stoi throws on text that is
// not a number.
int number_in(const std::string& argument) { return std::stoi(argument.substr(argument.rfind('@') + 1)); }

std::optional<std::pair<int, int>> buffer_size(const std::string& line) {
    // create_buffer(new id wl_buffer@N, OFFSET, WIDTH, HEIGHT, STRIDE, FORMAT)
    const auto a = wayland_message(line, "-> wl_shm_pool", "create_buffer");
    if (!a || a->size() < 4) return std::nullopt;
    // Indices 2 and 3 are the width and height, after the new id and the offset.
    return std::pair{number_in((*a)[2]), number_in((*a)[3])};
}

void answered_frames::read(const std::string& line) {
    if (const auto a = wayland_message(line, "-> wl_surface", "frame"); a && a->size() == 1) {
        asked.insert(number_in((*a)[0]));
    }
    if (wayland_message(line, "] wl_callback", "done")) {
        const std::string callback = "] wl_callback@";
        // A done event counts only if its id was asked for through frame, and only once, because
        // it is erased from asked.
        if (asked.erase(std::stoi(line.substr(line.find(callback) + callback.size()))) > 0) ++answered;
    }
}

}  // namespace support
