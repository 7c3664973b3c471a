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

// True for the video drivers that draw nowhere a person could see (the library's
// stand-ins for a missing display), and for no driver at all.
bool showsNoWindow(const char* driver);

// Whether a driver is worth probing when the user named none: not a stand-in, and the
// Wayland one only where its client library can look for a compositor without
// complaining on the terminal (an absolute WAYLAND_DISPLAY, a WAYLAND_SOCKET, or an
// absolute XDG_RUNTIME_DIR; null when unset).
bool worthProbing(const char* driver, const char* runtimeDir, const char* waylandDisplay, const char* waylandSocket);

}  // namespace apfel
