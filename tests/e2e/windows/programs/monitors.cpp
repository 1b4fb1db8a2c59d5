// Prints the monitors and the virtual screen as Windows reports them to a program, one line each:
//   monitor X Y W H [primary]
//   virtual X Y W H
// so that a test can check that Wine sees the server's layout before it tests a saver on it.
#include <windows.h>

#include <cstdio>

namespace {

BOOL CALLBACK print_monitor(HMONITOR monitor, HDC, LPRECT, LPARAM) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (GetMonitorInfoA(monitor, &info)) {
        const RECT& r = info.rcMonitor;
        std::printf("monitor %ld %ld %ld %ld%s\n", r.left, r.top, r.right - r.left, r.bottom - r.top,
                    (info.dwFlags & MONITORINFOF_PRIMARY) != 0 ? " primary" : "");
    }
    return TRUE;
}

}  // namespace

int main() {
    EnumDisplayMonitors(nullptr, nullptr, print_monitor, 0);
    std::printf("virtual %d %d %d %d\n", GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN));
    return 0;
}
