// Starts a program with a command line given byte for byte, so that a test controls what the
// program's raw command line holds (tabs, bytes of 0x80 and above), and ends with its exit code.
// Usage: run_raw PROGRAM HEX   where HEX spells the whole command line, program name included.
#include <windows.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "run_to_end.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        return 2;
    }
    std::string line;
    for (const char* at = argv[2]; at[0] != '\0' && at[1] != '\0'; at += 2) {
        const char digits[3] = {at[0], at[1], '\0'};
        line.push_back(static_cast<char>(std::strtoul(digits, nullptr, 16)));
    }
    const std::optional<DWORD> code = run_to_end(argv[1], line);
    return code ? static_cast<int>(*code) : 3;
}
