// Starts a program, waits for it and writes its exit code, as Windows reports it, to a file; then
// ends with that code itself. Wine kills a program's Unix process that is still there a second
// after its last Windows thread ended, and under load the teardown of Mesa can outlast that: the
// Unix status then reads 137 for a program that ended with 0, while the code written here holds.
// Usage: exit_code FILE PROGRAM [ARGUMENT...]
#include <windows.h>

#include <cstdio>
#include <optional>
#include <string>

#include "run_to_end.h"

namespace {

// One argument as the C runtime will split it again: quoted when it is empty or holds blanks.
void append_argument(std::string& line, const std::string& argument) {
    if (!line.empty()) {
        line.push_back(' ');
    }
    if (!argument.empty() && argument.find_first_of(" \t") == std::string::npos) {
        line += argument;
        return;
    }
    line.push_back('"');
    line += argument;
    line.push_back('"');
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: exit_code FILE PROGRAM [ARGUMENT...]\n", stderr);
        return 2;
    }
    // The program's name is quoted always, as a shell of Windows passes it.
    std::string line = std::string("\"") + argv[2] + "\"";
    for (int index = 3; index < argc; ++index) {
        append_argument(line, argv[index]);
    }
    const std::optional<DWORD> code = run_to_end(nullptr, line);
    if (!code) {
        std::fprintf(stderr, "exit_code: cannot start %s: error %lu\n", line.c_str(), GetLastError());
        return 3;
    }
    std::FILE* report = std::fopen(argv[1], "w");
    if (report == nullptr || std::fprintf(report, "%lu\n", *code) < 0 || std::fclose(report) != 0) {
        std::fprintf(stderr, "exit_code: cannot write %s\n", argv[1]);
        return 4;
    }
    return static_cast<int>(*code);
}
