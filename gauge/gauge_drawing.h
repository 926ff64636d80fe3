// gauge_drawing.h - the start-up and the end of the drawing, in the gauge's
// fixed order, for the gauge and for every tool and test that draws it.
//
//   prepareGaugeDrawing();          // the drawing API and the sprite drawing
//   ...                             // (the gauge loads its settings here)
//   GaugeWindow* window = nullptr;
//   if (openGaugeDrawing(title, x, y, &window)) {
//       drawGauge();                // as often as wanted
//   }
//   closeGaugeDrawing(window);      // also after a failed open
//
// openGaugeDrawing opens the window at (x, y) (the top-left corner of its
// outer frame), gives it its black background and its surface, makes it
// topmost, makes the sprites of the artwork, switches on smooth filtering and
// sets the needle scales: everything drawGauge needs. It returns false when
// the window or the surface cannot be opened; *window then holds the window
// if there is one, so that a message can be shown over it before
// closeGaugeDrawing releases it. Main thread only.
#pragma once

#include "display/gauge_window.h"

#include <cstdint>

void prepareGaugeDrawing();
bool openGaugeDrawing(const char* title, int32_t x, int32_t y, GaugeWindow** window);
// Releases the sprites, the surface and the window (when not null).
void closeGaugeDrawing(GaugeWindow* window);
