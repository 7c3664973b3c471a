#include "zoom/zoom_phase.h"

#include <utility>

#include "platform/dimensions.h"

namespace apfel {

namespace {

// One pointing-device status call; the position lands in outRegs.cx and outRegs.dx,
// the left button in bit 0 of outRegs.bx.
void pollPointer(ZoomContext& context) {
  int16_t number = kPointerInterrupt;
  context.inRegs.ax = kPointerStatus;
  context.services.callInterrupt(number, context.inRegs, context.outRegs);
}

// One keyboard check: Esc clears the main-loop flag, any other key is dropped.
void pollKeyboard(ZoomContext& context) {
  if (context.services.readKey().is(kEsc)) context.running = 0;
}

// Makes (x1, y1) the frame's top-left pixel and (x2, y2) its bottom-right pixel.
void normaliseCorners(int16_t& x1, int16_t& y1, int16_t& x2, int16_t& y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
}

bool leftButtonDown(const Registers& outRegs) { return (outRegs.bx & 1) != 0; }

void showPrompt(Services& services, std::string_view prompt) {
  services.locate(1, 1);
  services.printText(prompt);
}

void chooseFirstCorner(ZoomContext& context) {
  ZoomCorners& k = context.corners;
  showPrompt(context.services, "1. Ecke:");
  // The crosshair starts at the centre of the screen.
  k.curX = kScreenWidth / 2;
  k.curY = kScreenHeight / 2;
  drawCrosshair(context.services, context.overlayBlock, k.curX, k.curY);
  do {
    pollPointer(context);
    k.x1 = context.outRegs.cx;
    k.y1 = context.outRegs.dx;
    // Redrawn only when the pointer moved, so a pointer at rest writes no pixel.
    if (k.curX != k.x1 || k.curY != k.y1) {
      drawCrosshair(context.services, context.overlayBlock, k.curX, k.curY);
      drawCrosshair(context.services, context.overlayBlock, k.x1, k.y1);
      k.curX = k.x1;
      k.curY = k.y1;
    }
    pollKeyboard(context);
  } while (!leftButtonDown(context.outRegs) && context.running != 0);
  drawCrosshair(context.services, context.overlayBlock, k.x1, k.y1);
}

void chooseSecondCorner(ZoomContext& context) {
  ZoomCorners& k = context.corners;
  showPrompt(context.services, "2. Ecke:");
  k.x2 = k.x1;
  k.y2 = k.y1;
  k.curX = k.x2;
  k.curY = k.y2;
  drawFrame(context.services, context.overlayBlock, k.x1, k.y1, k.x2, k.y2);
  do {
    pollPointer(context);
    k.x2 = context.outRegs.cx;
    k.y2 = context.outRegs.dx;
    if (k.curX != k.x2 || k.curY != k.y2) {
      drawFrame(context.services, context.overlayBlock, k.x1, k.y1, k.curX, k.curY);
      drawFrame(context.services, context.overlayBlock, k.x1, k.y1, k.x2, k.y2);
      k.curX = k.x2;
      k.curY = k.y2;
    }
    pollKeyboard(context);
  } while (leftButtonDown(context.outRegs) && context.running != 0);
  drawFrame(context.services, context.overlayBlock, k.x1, k.y1, k.x2, k.y2);
}

}  // namespace

void runZoomPhase(ZoomContext context) {
  chooseFirstCorner(context);
  // Even after Esc in the first corner the second corner runs its one pass.
  chooseSecondCorner(context);

  ZoomCorners& k = context.corners;
  normaliseCorners(k.x1, k.y1, k.x2, k.y2);
  updateView(context.view, k.x1, k.y1, k.x2);
}

}  // namespace apfel
