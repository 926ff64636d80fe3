// sim_ipc_windows_win32.cpp - FindWindowExA, for a top-level window.
#include "simlink/sim_ipc_platform.h"

#include <windows.h>

IpcWindow ipcFindWindow(const char* className) {
    return reinterpret_cast<IpcWindow>(FindWindowExA(nullptr, nullptr, className, nullptr));
}
