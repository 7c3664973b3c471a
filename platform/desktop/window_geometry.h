// The window's pure arithmetic: its first size, the pointer position in screen pixels,
// and which video drivers stand for no display at all.
#pragma once

#include <cstdint>

namespace apfel {

// The largest whole scale at which the 640 x 480 screen fits the usable display area
// with room for the window's frame; at least 1.
int chooseWindowScale(int usableWidth, int usableHeight);

struct ScreenPoint {
  int16_t x = 0;
  int16_t y = 0;
  friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

// A position in logical screen coordinates (fractions inside a pixel, and places in
// the black border or beyond the window) to the pixel 0..639 x 0..479 it falls on or
// nearest to.
ScreenPoint clampToScreen(float logicalX, float logicalY);

// True for the drivers that the video library falls back to when no display is
// reachable (they draw nowhere), unless the user asked for that very driver through
// `requested` (the comma-separated SDL_VIDEODRIVER list; null when unset).
bool isStandInDriver(const char* current, const char* requested);

}  // namespace apfel
