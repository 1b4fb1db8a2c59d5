// A PASSWORD.CPL for the tests: VerifyScreenSavePwd answers from VELLOMAR_PASSWORD_ANSWERS, a
// comma-separated list of "yes" and "no" taken one per call, and appends each call to the file
// named by VELLOMAR_TEST_RECORD.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
int calls = 0;
}

extern "C" __declspec(dllexport) BOOL WINAPI VerifyScreenSavePwd(HWND window) {
    const char* answers = std::getenv("VELLOMAR_PASSWORD_ANSWERS");
    for (int skipped = 0; answers != nullptr && skipped < calls; ++skipped) {
        answers = std::strchr(answers, ',');
        if (answers != nullptr) {
            ++answers;
        }
    }
    ++calls;
    const bool yes = answers != nullptr && std::strncmp(answers, "yes", 3) == 0;
    if (const char* record = std::getenv("VELLOMAR_TEST_RECORD")) {
        if (FILE* file = std::fopen(record, "a")) {
            std::fprintf(file, "VerifyScreenSavePwd %s %s\n", IsWindow(window) ? "window" : "no-window",
                         yes ? "yes" : "no");
            std::fclose(file);
        }
    }
    return yes ? TRUE : FALSE;
}
