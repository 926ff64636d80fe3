// gauge_drawing.cpp - the start-up and the end of the drawing (see
// gauge_drawing.h). The order is the gauge's own: the sprites are made only
// once the surface is open and topmost, and go before the surface at the end.
#include "gauge/gauge_drawing.h"

#include "display/sprite_compositor.h"
#include "gauge/gauge_artwork.h"
#include "gauge/gauge_renderer.h"

void prepareGaugeDrawing() {
    prepareDirect3D();
    prepareSpriteDrawing();
}

bool openGaugeDrawing(const char* title, int32_t x, int32_t y, GaugeWindow** window) {
    if (!window) {
        return false; // nowhere to hand the window back: nothing is opened
    }
    GaugeWindow* opened = openGaugeWindow(title, x, y);
    *window = opened;
    if (!opened) {
        return false;
    }
    setWindowBackground(opened);
    if (!openSurface(opened)) {
        return false;
    }
    makeTopmost(opened);
    loadGaugeArtwork();
    setSmoothFiltering(true);
    setNeedleScales();
    return true;
}

void closeGaugeDrawing(GaugeWindow* window) {
    releaseAllSprites();
    closeSurface();
    if (window) {
        destroyGaugeWindow(window);
    }
}
