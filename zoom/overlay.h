// The XOR overlay: crosshair and rubber-band frame, drawn by inverting the pixels they
// cover with puts of one all-ones image block, so drawing a figure twice restores the
// screen.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/dimensions.h"

namespace apfel {

class Services;

// Words 0 and 1: width and height of the next put; then the pixel data, all ones. The
// tallest figure, a whole screen column, takes one byte per plane for each of its rows:
// 4 x 480 bytes, 960 words, so the block has 962.
inline constexpr std::size_t kOverlayBlockWords = 2 + 4 * kScreenHeight / 2;
using OverlayBlock = std::array<uint16_t, kOverlayBlockWords>;

// Sets every word of the block to 0xFFFF.
void fillOverlayBlock(OverlayBlock& block);

// Inverts row y across the screen, then column x down the screen; (x, y) itself is
// inverted twice and keeps its colour.
void drawCrosshair(Services& services, OverlayBlock& block, int16_t x, int16_t y);

// Inverts each pixel of the outline of the rectangle with opposite corners (xa, ya)
// and (xb, yb) exactly once.
void drawFrame(Services& services, OverlayBlock& block, int16_t xa, int16_t ya, int16_t xb, int16_t yb);

}  // namespace apfel
