// frame_readback_soft.cpp - the software compositor's back buffer.
#include "display/gauge_window.h"
#include "display/soft/surface_soft.h"
#include "tests/gauge/renderer/frame_readback.h"

#include <cstring>

// Copies the software compositor's whole GaugeClientWidth by GaugeClientHeight frame into pixels,
// which must hold that many words; false when no surface is open.
bool readFrame(uint32_t* pixels) {
    const uint32_t* p = softSurfacePixels();
    if (!p) {
        return false;
    }
    std::memcpy(pixels, p, sizeof(uint32_t) * GaugeClientWidth * GaugeClientHeight);
    return true;
}
