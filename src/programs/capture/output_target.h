#pragma once
#include <cstdio>
#include <functional>
#include <string>

namespace capture {

// Puts the whole content into the stream it is given; false when that failed.
using content_writer = std::function<bool(std::FILE*)>;

// Where the capture's output may go, and how it gets there. Writes the content to path; "-" is
// standard output. A regular file, or a name that does not exist yet, is written to a temporary
// file beside it that is then renamed over it, so a failure leaves no partial file behind. A
// symlink is followed, through chains of links, to the file it names, which is written the same
// way (a dangling link creates its target); the link stays. A FIFO or a character device is
// written in place. Anything else is refused: nothing but a regular file is ever replaced.
// Returns false when the content was not written whole.
bool write_output(const std::string& path, const content_writer& write);

// Whether write_output may write at path, worked out without opening it: standard output, a
// FIFO or character device that takes writes, or a file whose folder exists and takes new files.
bool can_write_output(const std::string& path);

}  // namespace capture
