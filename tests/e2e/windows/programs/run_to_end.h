#pragma once
// Starts a program and waits for its end, for the helpers that start the saver.
#include <windows.h>

#include <optional>
#include <string>

// The exit code of the program that `line` starts (its name found by `application`, or the
// line's first word when that is null), or nothing when it cannot start.
inline std::optional<DWORD> run_to_end(const char* application, std::string line) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(application, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        return std::nullopt;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}
