// An MPR.DLL for the tests: PwdChangePasswordA appends its arguments to the file named by
// VELLOMAR_TEST_RECORD. With VELLOMAR_MPR_FAULT set it then writes to an unmapped address, a
// processor exception inside the saver's change-password mode.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

extern "C" __declspec(dllexport) DWORD WINAPI
    PwdChangePasswordA(LPCSTR provider, HWND parent, DWORD first, DWORD second) {
    if (const char* record = std::getenv("VELLOMAR_TEST_RECORD")) {
        if (FILE* file = std::fopen(record, "a")) {
            std::fprintf(file, "PwdChangePasswordA %s %llu %lu %lu\n", provider,
                         static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(parent)),
                         static_cast<unsigned long>(first), static_cast<unsigned long>(second));
            std::fclose(file);
        }
    }
    if (std::getenv("VELLOMAR_MPR_FAULT") != nullptr) {
        // The first page is never mapped. Read through a volatile, the address is not a constant
        // that the compiler could fold into a trap instruction.
        volatile ULONG_PTR unmapped = 16;
        *reinterpret_cast<volatile int*>(unmapped) = 1;
    }
    return 0;
}
