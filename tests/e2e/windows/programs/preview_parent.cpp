// A stand-in for the display settings' preview: a top-level window whose handle it prints, and
// a line protocol on standard input so that a test can look inside it and end it:
//   query    prints the saver's preview child, "child CLASS|TITLE|WxH client WxH" or "no child"
//   handled  makes the child repaint and waits until it has: prints "handled", "not handled"
//            (no repaint within a minute) or "no child"
//   destroy  destroys the window (and with it any child), then exits
//   exit     ends the process at once, leaving the window to the system
// Started with the argument "zero", its window has a client area of zero width and height; with
// "at X Y", its top-left corner is at those screen coordinates (which may be negative, on a
// monitor left of or above the primary) instead of at 40,40.
//
// "handled" is the evidence that input sent before it reached the saver: input over the child
// comes to this process's X connection, which this window's thread reads and hands on to the
// child's queue; only after that is the child made invalid. The child's thread takes queued input
// before a repaint, and a close request that input posts before a repaint too, so a child that
// has repainted has handled the input, and is gone if the input closed it. For a child of zero
// size there is nothing to repaint; "handled" then waits for the child's thread to answer a
// message instead.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr UINT command_message = WM_APP + 1;
constexpr WPARAM command_query = 1;
constexpr WPARAM command_destroy = 2;
constexpr WPARAM command_invalidate = 3;
constexpr DWORD handled_limit_ms = 60000;

HWND parent = nullptr;
HANDLE invalidated = nullptr;

HWND saver_child() { return FindWindowExA(parent, nullptr, "WindowsScreenSaverClass", nullptr); }

// On this window's thread: the X events that arrived so far become messages first (Wine's X11
// driver reads them while it waits), then the child is made invalid.
void invalidate_child() {
    MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    const HWND child = saver_child();
    if (child != nullptr) InvalidateRect(child, nullptr, FALSE);
    SetEvent(invalidated);
}

void answer_handled() {
    PostMessageA(parent, command_message, command_invalidate, 0);
    WaitForSingleObject(invalidated, INFINITE);
    const HWND child = saver_child();
    if (child == nullptr) {
        std::printf("no child\n");
    } else {
        RECT area{};
        GetClientRect(child, &area);
        bool handled = false;
        if (IsRectEmpty(&area)) {
            DWORD_PTR result = 0;
            handled = SendMessageTimeoutA(child, WM_NULL, 0, 0, SMTO_NORMAL, handled_limit_ms, &result) != 0;
        } else {
            for (DWORD waited = 0; waited < handled_limit_ms && !handled; waited += 20) {
                handled = GetUpdateRect(child, nullptr, FALSE) == FALSE;
                if (!handled) Sleep(20);
            }
        }
        std::printf(handled ? "handled\n" : "not handled\n");
    }
    std::fflush(stdout);
}

void answer_query() {
    RECT client{};
    GetClientRect(parent, &client);
    const HWND child = saver_child();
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
        } else if (w == command_invalidate) {
            invalidate_child();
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
        } else if (std::strncmp(line, "handled", 7) == 0) {
            answer_handled();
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

int main(int argc, char** argv) {
    const bool zero = argc > 1 && std::strcmp(argv[1], "zero") == 0;
    const bool placed = argc > 3 && std::strcmp(argv[1], "at") == 0;
    const int x = placed ? static_cast<int>(std::strtol(argv[2], nullptr, 10)) : 40;
    const int y = placed ? static_cast<int>(std::strtol(argv[3], nullptr, 10)) : 40;
    invalidated = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA window_class{};
    window_class.lpfnWndProc = parent_procedure;
    window_class.hInstance = instance;
    window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    window_class.lpszClassName = "VellomarPreviewParent";
    RegisterClassA(&window_class);
    // A pop-up without a frame has a client area of its whole size, here none.
    parent = zero ? CreateWindowExA(0, "VellomarPreviewParent", "Preview parent", WS_POPUP | WS_VISIBLE, x, y, 0, 0,
                                    nullptr, nullptr, instance, nullptr)
                  : CreateWindowExA(0, "VellomarPreviewParent", "Preview parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, x,
                                    y, 320, 240, nullptr, nullptr, instance, nullptr);
    // The whole handle: unsigned long is 32 bits on 64-bit Windows too.
    std::printf("hwnd %llu\n", static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(parent)));
    std::fflush(stdout);
    CloseHandle(CreateThread(nullptr, 0, read_commands, nullptr, 0, nullptr));
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}
