// A stand-in for the display settings' preview: a top-level window whose handle it prints, and
// a line protocol on standard input so that a test can look inside it and end it:
//   query    prints the saver's preview child, "child CLASS|TITLE|WxH client WxH" or "no child"
//   destroy  destroys the window (and with it any child), then exits
//   exit     ends the process at once, leaving the window to the system
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr UINT command_message = WM_APP + 1;
constexpr WPARAM command_query = 1;
constexpr WPARAM command_destroy = 2;

HWND parent = nullptr;

void answer_query() {
    RECT client{};
    GetClientRect(parent, &client);
    const HWND child = FindWindowExA(parent, nullptr, "WindowsScreenSaverClass", nullptr);
    if (child == nullptr) {
        std::printf("no child\n");
    } else {
        char class_name[64] = {};
        char title[64] = {};
        GetClassNameA(child, class_name, sizeof class_name);
        GetWindowTextA(child, title, sizeof title);
        RECT area{};
        GetWindowRect(child, &area);
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&area), 2);
        std::printf("child %s|%s|%ldx%ld at %ld,%ld client %ldx%ld\n", class_name, title, area.right - area.left,
                    area.bottom - area.top, area.left, area.top, client.right, client.bottom);
    }
    std::fflush(stdout);
}

LRESULT CALLBACK parent_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == command_message) {
        if (w == command_query) {
            answer_query();
        } else if (w == command_destroy) {
            DestroyWindow(window);
        }
        return 0;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, w, l);
}

DWORD WINAPI read_commands(LPVOID) {
    char line[64];
    while (std::fgets(line, sizeof line, stdin) != nullptr) {
        if (std::strncmp(line, "query", 5) == 0) {
            PostMessageA(parent, command_message, command_query, 0);
        } else if (std::strncmp(line, "destroy", 7) == 0) {
            PostMessageA(parent, command_message, command_destroy, 0);
        } else if (std::strncmp(line, "exit", 4) == 0) {
            ExitProcess(0);
        }
    }
    PostMessageA(parent, command_message, command_destroy, 0);
    return 0;
}

}  // namespace

int main() {
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA window_class{};
    window_class.lpfnWndProc = parent_procedure;
    window_class.hInstance = instance;
    window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    window_class.lpszClassName = "VellomarPreviewParent";
    RegisterClassA(&window_class);
    parent = CreateWindowExA(0, "VellomarPreviewParent", "Preview parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40,
                             40, 320, 240, nullptr, nullptr, instance, nullptr);
    std::printf("hwnd %lu\n", static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(parent)));
    std::fflush(stdout);
    CloseHandle(CreateThread(nullptr, 0, read_commands, nullptr, 0, nullptr));
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}
