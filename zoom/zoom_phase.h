// The zoom phase after each picture: the first corner with the crosshair, the second
// with the rubber-band frame, then the window update (updateView).
#pragma once

#include <cstdint>

#include "fractal/view.h"
#include "platform/services.h"
#include "zoom/overlay.h"

namespace apfel {

// Corner variables; they keep their values from one zoom phase to the next.
struct ZoomCorners {
  int16_t x1 = 0, y1 = 0;      // first corner; after normalising, left column and top row
  int16_t x2 = 0, y2 = 0;      // second corner; after normalising, right column and bottom row
  int16_t curX = 0, curY = 0;  // where the figure now on the screen was drawn
};

// What the zoom phase works on, all owned by the program-wide state.
struct ZoomContext {
  Services& services;
  OverlayBlock& overlayBlock;
  ZoomCorners& corners;
  View& view;
  int16_t& running;
  Registers& inRegs;
  Registers& outRegs;
};

void runZoomPhase(ZoomContext context);

}  // namespace apfel
