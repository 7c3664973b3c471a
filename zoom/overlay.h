// The XOR overlay: crosshair and rubber-band frame, drawn by inverting the pixels they
// cover with puts of one all-ones image block, so drawing a figure twice restores the
// screen.
#pragma once

#include <array>
#include <cstdint>

namespace apfel {

class Services;

// Words 0 and 1: width and height of the next put; words 2..961: pixel data, all ones.
using OverlayBlock = std::array<uint16_t, 962>;

// Sets every word of the block to 0xFFFF.
void fillOverlayBlock(OverlayBlock& block);

// Inverts row y across the screen, then column x down the screen; (x, y) itself is
// inverted twice and keeps its colour.
void drawCrosshair(Services& services, OverlayBlock& block, int16_t x, int16_t y);

// Inverts each pixel of the outline of the rectangle with opposite corners (xa, ya)
// and (xb, yb) exactly once.
void drawFrame(Services& services, OverlayBlock& block, int16_t xa, int16_t ya, int16_t xb, int16_t yb);

}  // namespace apfel
