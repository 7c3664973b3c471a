// The palette's colours in the two pixel layouts the movies are encoded from: packed
// 8-bit RGB for the lossless movie, and BT.709 limited-range Y'CbCr 4:2:0 for H.264.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace apfel {

// One palette colour in Y'CbCr, as stored.
struct YuvColour {
  uint8_t y, cb, cr;
};

// Each palette colour (8-bit channels via levelTo8Bit) as the native-endian 32-bit word
// 0xFFRRGGBB, the layout of FFmpeg's 0RGB32 on every processor.
const std::array<uint32_t, 16>& paletteWords();

// Each palette colour converted with the BT.709 matrix to limited range (Y' 16..235,
// Cb, Cr 16..240) from its 8-bit channels taken as R', G', B' = channel / 255, each value
// rounded once to the nearest integer (halves away from zero). BT.709 because players take
// it for pictures of 720 rows and more when a stream is not tagged; the streams are tagged
// as well.
const std::array<YuvColour, 16>& paletteYuv();

// A frame's planes and the distance between the starts of their rows, in bytes.
struct PackedPlane {
  uint8_t* data;
  std::ptrdiff_t stride;
};
struct YuvPlanes {
  PackedPlane y, cb, cr;
};

// Indices (width x height, row by row; the low four bits of each are used) into 32-bit
// words per pixel.
void fillPacked(std::span<const uint8_t> indices, int width, int height, PackedPlane plane);

// Indices (width x height) into a frame of twice the width and height: each pixel a 2 x 2
// block of its Y', with the one Cb, Cr sample of that block its own, so that no colour is
// mixed with its neighbour's.
void fillYuv420Doubled(std::span<const uint8_t> indices, int width, int height, const YuvPlanes& planes);

}  // namespace apfel
