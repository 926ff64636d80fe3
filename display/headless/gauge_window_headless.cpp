// gauge_window_headless.cpp - gauge_window.h with no window at all: a
// 300 x 300 memory back buffer for the software compositor, the event queue
// fed by the test, and a count of presents.
#include "display/headless/gauge_window_headless.h"
#include "display/event_queue.h"
#include "display/gauge_window.h"
#include "display/soft/surface_soft.h"

#include <cstring>
#include <string>

// Stands in for a real display with plain static state and no window system. openGaugeWindow
// resets the position and the event queue, openSurface clears the back buffer and zeroes the
// present count, and closeSurface hides the buffer from the compositor again. Tests steer it
// through the headless controls: queued events come out of pollEvent oldest first, a set position
// comes back from windowPosition, and a requested failure hits only the next open.
struct GaugeWindow {
    int32_t x;
    int32_t y;
};

namespace {

GaugeWindow theWindow;
bool surfaceOpen = false;
uint32_t backBuffer[GaugeClientWidth * GaugeClientHeight];
WindowEventQueue events;
int presents = 0;
// Each flag is cleared by the open it makes fail, so one request gives one failure.
bool failWindow = false;
bool failSurface = false;
std::string lastCaption;
std::string lastText;

} // namespace

// Null once closeSurface has run, so the compositor gets no pixels without an open surface.
uint32_t* softSurfacePixels() {
    return surfaceOpen ? backBuffer : nullptr;
}

void headlessQueueEvent(int event) {
    queueWindowEvent(&events, event);
}
void headlessSetWindowPosition(int32_t x, int32_t y) {
    theWindow.x = x;
    theWindow.y = y;
}
int headlessPresentCount() {
    return presents;
}
void headlessFailNextOpen(bool window, bool surface) {
    failWindow = window;
    failSurface = surface;
}
const char* headlessLastMessageCaption() {
    return lastCaption.c_str();
}
const char* headlessLastMessageText() {
    return lastText.c_str();
}

void prepareDirect3D() {}

GaugeWindow* openGaugeWindow(const char*, int32_t x, int32_t y) {
    if (failWindow) {
        failWindow = false;
        return nullptr;
    }
    // Reopening drops any events queued before, so a test queues its events after the window
    // opens.
    theWindow = GaugeWindow{x, y};
    events = WindowEventQueue{};
    return &theWindow;
}

void setWindowBackground(GaugeWindow*) {}

bool openSurface(GaugeWindow* window) {
    if (!window || failSurface) {
        failSurface = false;
        return false;
    }
    // Each opening starts from black with a present count of zero.
    std::memset(backBuffer, 0, sizeof backBuffer);
    surfaceOpen = true;
    presents = 0;
    return true;
}

void makeTopmost(GaugeWindow*) {}

int pollEvent() {
    return takeWindowEvent(&events);
}

void windowPosition(GaugeWindow* window, int32_t* x, int32_t* y) {
    *x = window ? window->x : 0;
    *y = window ? window->y : 0;
}

void presentFrame() {
    if (surfaceOpen) {
        ++presents;
    }
}

void closeSurface() {
    surfaceOpen = false;
}

void destroyGaugeWindow(GaugeWindow*) {}

void showMessageBox(GaugeWindow*, const char* caption, const char* text) {
    // A null caption or text is kept as an empty string, so the getters return a valid pointer.
    lastCaption = caption ? caption : "";
    lastText = text ? text : "";
}
