// vor_link_win32.cpp - vor-link's Windows front end: a hidden top-level
// window of the server's class (FindWindowExA finds hidden top-level windows,
// not message-only ones), which exists while the server says to offer it and
// whose procedure hands the registered message to the server. A console
// program: it prints what the options ask for and ends on Ctrl+C, when
// killed, or as the options say. Names no source.
#include "tools/vor-link/link_options.h"
#include "tools/vor-link/server/link_server.h"

#include <windows.h>

#include <cstdio>

namespace {

bool quitting;
bool withdrawing; // our own DestroyWindow: not a reason to end
HWND serverWindow;

void quitOnce() {
    if (!quitting) {
        quitting = true;
        PostQuitMessage(0);
    }
}

LRESULT CALLBACK serverWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == linkServer.messageId && linkServer.messageId != 0) {
        LinkOutcome o = handleLinkMessage(message, wParam);
        if (!o.answer) {
            // Never return: the client's SendMessageTimeoutA runs out. The
            // process is ended from outside.
            for (;;) {
                Sleep(1000);
            }
        }
        if (o.done) {
            quitOnce();
        }
        return static_cast<LRESULT>(o.reply);
    }
    if (message == WM_DESTROY) {
        if (!withdrawing) {
            quitOnce();
        }
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Never shown: a top-level window all the same, so that FindWindowExA with
// no parent finds it.
bool offerWindow() {
    serverWindow = CreateWindowExA(0, linkServer.config.className, "vor-link", WS_OVERLAPPEDWINDOW,
                                   CW_USEDEFAULT, CW_USEDEFAULT, 200, 100, nullptr, nullptr,
                                   GetModuleHandleA(nullptr), nullptr);
    return serverWindow != nullptr;
}

void withdrawWindow() {
    withdrawing = true;
    DestroyWindow(serverWindow); // the gauge sees the link go
    withdrawing = false;
    serverWindow = nullptr;
}

// Offers or withdraws the window as the server says; false when it cannot be
// made.
bool follow(const LinkTick& tick) {
    if (tick.offer && !serverWindow && !offerWindow()) {
        std::fprintf(stderr, "vor-link: cannot create the server window\n");
        return false;
    }
    if (!tick.offer && serverWindow) {
        withdrawWindow();
    }
    return true;
}

// A thread timer, so that it runs while no window exists.
void CALLBACK onTimer(HWND, UINT, UINT_PTR, DWORD) {
    LinkTick tick = tickLinkServer();
    if (tick.end || !follow(tick)) {
        quitOnce();
    }
}

BOOL WINAPI onConsoleControl(DWORD) {
    // Ctrl+C: end the process; the system removes the window with it.
    ExitProcess(0);
}

} // namespace

int main(int argc, char** argv) {
    LinkParse parsed = parseLinkArgs(argc, argv, stderr);
    if (parsed == LinkParse::Help) {
        printLinkUsage(stdout);
        return 0;
    }
    if (parsed == LinkParse::Error) {
        return 2;
    }
    const char* className = linkServer.config.className;
    if (FindWindowExA(nullptr, nullptr, className, nullptr)) {
        std::fprintf(stderr, "vor-link: a window of class %s exists already\n", className);
        return 1;
    }
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = serverWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = className;
    if (!RegisterClassA(&windowClass)) {
        std::fprintf(stderr, "vor-link: cannot register window class %s\n", className);
        return 1;
    }
    linkServer.out = stdout;
    if (!startLinkServer(stderr)) {
        return 1;
    }
    if (linkServer.messageId == 0 || !follow(tickLinkServer())) {
        std::fprintf(stderr, "vor-link: cannot serve the protocol's message\n");
        return 1;
    }
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
    SetTimer(nullptr, 0, 50, onTimer);
    std::printf("ready class=%s pid=%lu\n", className, GetCurrentProcessId());
    std::fflush(stdout);

    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    if (serverWindow) {
        withdrawWindow();
    }
    stopLinkServer();
    return 0;
}
