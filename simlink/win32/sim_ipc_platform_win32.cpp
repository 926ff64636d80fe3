// sim_ipc_platform_win32.cpp - the calls of sim_ipc_platform.h that belong
// to no role of their own: GetCurrentProcessId, GetLastError, Sleep.
#include "simlink/sim_ipc_platform.h"

#include <windows.h>

uint32_t ipcProcessId() {
    return GetCurrentProcessId();
}

uint32_t ipcLastError() {
    return GetLastError();
}

void ipcSleep(uint32_t milliseconds) {
    Sleep(milliseconds);
}
