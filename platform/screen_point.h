// A pixel of the graphics screen, and where a pointer position falls on it: every
// backend's pointer is reported in these.
#pragma once

#include <cstdint>

namespace apfel {

struct ScreenPoint {
  int16_t x = 0;
  int16_t y = 0;
  friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

// A position in logical screen coordinates (fractions inside a pixel, and places in
// the black border or beyond the window) to the pixel 0..639 x 0..479 it falls on or
// nearest to.
ScreenPoint clampToScreen(float logicalX, float logicalY);

}  // namespace apfel
