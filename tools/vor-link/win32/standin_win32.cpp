// standin_win32.cpp - vor-link's Windows front end: a hidden top-level
// window of the server's class (FindWindowExA finds hidden top-level windows,
// not message-only ones), whose procedure hands the registered message to the
// serving core. A console program: it prints what the options ask for and
// ends on Ctrl+C, when killed, or as the options say. With --flightgear the
// window exists only while FlightGear's feed is live.
#include "tools/vor-link/standin_flightgear.h"
#include "tools/vor-link/standin_serve.h"

#include <windows.h>

#include <cstdio>

namespace {

StandinServer server;
StandinFlightGear flightGear;
bool bridge;
bool quitting;
HWND serverWindow;

void quitOnce() {
    if (!quitting) {
        quitting = true;
        PostQuitMessage(0);
    }
}

LRESULT CALLBACK standinWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == server.messageId && server.messageId != 0) {
        StandinOutcome o = standinHandleMessage(&server, message, wParam);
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
    switch (message) {
    case WM_DESTROY:
        if (!bridge) {
            PostQuitMessage(0);
        }
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

// Never shown: a top-level window all the same, so that FindWindowExA with
// no parent finds it.
bool offerWindow() {
    serverWindow = CreateWindowExA(0, server.config.className, "vor-link", WS_OVERLAPPEDWINDOW,
                                   CW_USEDEFAULT, CW_USEDEFAULT, 200, 100, nullptr, nullptr,
                                   GetModuleHandleA(nullptr), nullptr);
    return serverWindow != nullptr;
}

// A thread timer, so that it runs while no window exists.
void CALLBACK onTimer(HWND, UINT, UINT_PTR, DWORD) {
    if (!standinTick(&server)) {
        quitOnce();
        return;
    }
    if (!bridge) {
        return;
    }
    bool offer = tickStandinFlightGear(&flightGear);
    if (offer && !serverWindow && !offerWindow()) {
        std::fprintf(stderr, "vor-link: cannot create the server window\n");
        quitOnce();
    } else if (!offer && serverWindow) {
        DestroyWindow(serverWindow); // the gauge sees the link go
        serverWindow = nullptr;
    }
}

BOOL WINAPI onConsoleControl(DWORD) {
    // Ctrl+C: end the process; the system removes the window with it.
    ExitProcess(0);
}

} // namespace

int main(int argc, char** argv) {
    StandinParse parsed = parseStandinArgs(argc, argv, &server.config, stderr);
    if (parsed == StandinParse::Help) {
        printStandinUsage(stdout);
        return 0;
    }
    if (parsed == StandinParse::Error) {
        return 2;
    }
    const char* className = server.config.className;
    if (FindWindowExA(nullptr, nullptr, className, nullptr)) {
        std::fprintf(stderr, "vor-link: a window of class %s exists already\n", className);
        return 1;
    }
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = standinWindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = className;
    if (!RegisterClassA(&windowClass)) {
        std::fprintf(stderr, "vor-link: cannot register window class %s\n", className);
        return 1;
    }
    server.out = stdout;
    bridge = server.config.mode == StandinMode::FlightGear;
    if (bridge && !startStandinFlightGear(&flightGear, server.config, stdout)) {
        std::fprintf(stderr, "vor-link: cannot use sockets to reach FlightGear\n");
        return 1;
    }
    startStandinServer(&server, bridge ? standinFlightGearSource(&flightGear)
                                       : standinConfiguredSource(&server));
    // With --flightgear the window waits for the feed (see onTimer).
    if (server.messageId == 0 || (!bridge && !offerWindow())) {
        std::fprintf(stderr, "vor-link: cannot create the server window\n");
        return 1;
    }
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
    SetTimer(nullptr, 0, bridge ? 50 : 100, onTimer);
    std::printf("ready class=%s pid=%lu\n", className, GetCurrentProcessId());
    std::fflush(stdout);

    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    if (serverWindow) {
        DestroyWindow(serverWindow);
    }
    stopStandinServer(&server);
    if (bridge) {
        stopStandinFlightGear(&flightGear);
    }
    return 0;
}
