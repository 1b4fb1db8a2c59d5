/*
 * Reads the /proc/self/exe link; readlink adds no terminator, so its length bounds the string, and
 * failure gives empty.
 */
#include "programs/common/own_path.h"

#include <unistd.h>

#include <climits>
#include <vector>

namespace programs {

std::string own_path() {
    std::vector<char> path(PATH_MAX);
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    return length > 0 ? std::string(path.data(), static_cast<std::size_t>(length)) : std::string();
}

}  // namespace programs
