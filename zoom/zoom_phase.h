// The zoom phase after each picture: the first corner with the crosshair, the second
// with the rubber-band frame, then the window update.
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

// The window update of a normalised frame (x1 <= x2, y1 <= y2), in its order: xMax,
// then xMin, then yMax, each rounded once to binary32; step is left as it is.
void updateView(View& view, int16_t x1, int16_t y1, int16_t x2);

// The window update for a frame given by two opposite corners in any order: the corners
// are normalised as the zoom phase does, then updateView.
void zoomView(View& view, int16_t xa, int16_t ya, int16_t xb, int16_t yb);

}  // namespace apfel
