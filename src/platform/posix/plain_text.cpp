// Command lines on Linux are plain bytes: one character is one byte. Shared by the Linux
// backends and the scripted seam of the tests, which read command lines the same way.
//  [x] real: stepping through a command line, a byte a character, as the platform steps through
//      one of a single-byte code page
#include "platform/platform.h"

namespace platform {

const char* next_character(const char* text) { return *text == '\0' ? text : text + 1; }

}  // namespace platform
