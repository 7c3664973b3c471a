#include "zoom/overlay.h"

#include <algorithm>

#include "platform/services.h"

namespace apfel {

namespace {

// Rewrites the header words right before the put; the all-ones data serve every size.
void putInverted(Services& services, OverlayBlock& block, int16_t x, int16_t y, int16_t width, int16_t height) {
  block[0] = static_cast<uint16_t>(width);
  block[1] = static_cast<uint16_t>(height);
  services.putBlockXor(x, y, block);
}

}  // namespace

void fillOverlayBlock(OverlayBlock& block) { block.fill(0xFFFF); }

void drawCrosshair(Services& services, OverlayBlock& block, int16_t x, int16_t y) {
  putInverted(services, block, 0, y, kScreenWidth, 1);
  putInverted(services, block, x, 0, 1, kScreenHeight);
}

void drawFrame(Services& services, OverlayBlock& block, int16_t xa, int16_t ya, int16_t xb, int16_t yb) {
  const int16_t left = std::min(xa, xb);
  const int16_t right = std::max(xa, xb);
  const int16_t top = std::min(ya, yb);
  const int16_t bottom = std::max(ya, yb);
  const auto dx = static_cast<int16_t>(right - left);
  const auto dy = static_cast<int16_t>(bottom - top);

  // A rectangle at most two pixels wide or high has no interior: one filled put is
  // exactly its outline.
  if (dx < 2 || dy < 2) {
    putInverted(services, block, left, top, static_cast<int16_t>(dx + 1), static_cast<int16_t>(dy + 1));
    return;
  }

  // Walking the outline clockwise, each edge holds the corner it starts at, so the four
  // pieces are disjoint and every outline pixel is inverted exactly once.
  putInverted(services, block, left, top, dx, 1);                                   // top
  putInverted(services, block, static_cast<int16_t>(left + 1), bottom, dx, 1);      // bottom
  putInverted(services, block, left, static_cast<int16_t>(top + 1), 1, dy);         // left
  putInverted(services, block, right, top, 1, dy);                                  // right
}

}  // namespace apfel
