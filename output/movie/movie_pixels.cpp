/*
 * Turns rows of palette indices into the pixel layouts of the movie encoders by table lookup. Each
 * layout has a table of 16 entries, computed from kPalette on first use and kept from then on; the
 * fill functions look every index up in it and store the result in planes the caller owns. They
 * check no sizes: the span must hold width x height indices and the planes must have room for the
 * whole frame.
 */
#include "output/movie/movie_pixels.h"

#include <cmath>
#include <cstring>

#include "platform/palette.h"

namespace apfel {
namespace {

std::array<uint32_t, 16> makeWords() {
  std::array<uint32_t, 16> words{};
  for (std::size_t i = 0; i < words.size(); ++i) {
    const PaletteLevels& c = kPalette[i];
    words[i] = 0xFF000000u | uint32_t{levelTo8Bit(c.red)} << 16 | uint32_t{levelTo8Bit(c.green)} << 8 |
               uint32_t{levelTo8Bit(c.blue)};
  }
  return words;
}

std::array<YuvColour, 16> makeYuv() {
  // BT.709: Kr = 0.2126, Kb = 0.0722; Y' spans 219 steps from 16, Cb and Cr 224 from 128.
  constexpr double kr = 0.2126, kb = 0.0722, kg = 1 - kr - kb;
  std::array<YuvColour, 16> colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const PaletteLevels& c = kPalette[i];
    const double r = levelTo8Bit(c.red) / 255.0, g = levelTo8Bit(c.green) / 255.0, b = levelTo8Bit(c.blue) / 255.0;
    const double luma = kr * r + kg * g + kb * b;
    // For pure blue, b - luma is 1 - kb, so Cb reaches its top of 128 + 112 = 240; Y' is 31.8,
    // stored as 32, and Cr 117.7, stored as 118. A grey has all channels equal to luma and gets
    // 128 in both.
    const double cb = 128 + 224 * (b - luma) / (2 * (1 - kb));
    const double cr = 128 + 224 * (r - luma) / (2 * (1 - kr));
    colours[i] = {static_cast<uint8_t>(std::lround(16 + 219 * luma)), static_cast<uint8_t>(std::lround(cb)),
                  static_cast<uint8_t>(std::lround(cr))};
  }
  return colours;
}

}  // namespace

const std::array<uint32_t, 16>& paletteWords() {
  static const std::array<uint32_t, 16> words = makeWords();
  return words;
}

const std::array<YuvColour, 16>& paletteYuv() {
  static const std::array<YuvColour, 16> colours = makeYuv();
  return colours;
}

void fillPacked(std::span<const uint8_t> indices, int width, int height, PackedPlane plane) {
  const std::array<uint32_t, 16>& words = paletteWords();
  const auto w = static_cast<std::size_t>(width);
  for (int row = 0; row < height; ++row) {
    const uint8_t* from = indices.data() + static_cast<std::size_t>(row) * w;
    uint8_t* to = plane.data + row * plane.stride;
    for (std::size_t x = 0; x < w; ++x) {
      // The mask keeps the lookup inside the table: an index of 17 reads entry 1.
      const uint32_t word = words[from[x] & 15u];
      std::memcpy(to + 4 * x, &word, sizeof word);  // the row need not be aligned for 32-bit stores
    }
  }
}

void fillYuv420Doubled(std::span<const uint8_t> indices, int width, int height, const YuvPlanes& planes) {
  const std::array<YuvColour, 16>& yuv = paletteYuv();
  const auto w = static_cast<std::size_t>(width);
  for (int row = 0; row < height; ++row) {
    const uint8_t* from = indices.data() + static_cast<std::size_t>(row) * w;
    // Luma has two rows for each row of indices, chroma one: row 3 fills luma rows 6 and 7 but
    // chroma row 3, and its pixel 5 luma columns 10 and 11.
    uint8_t* yTop = planes.y.data + 2 * row * planes.y.stride;
    uint8_t* yBottom = yTop + planes.y.stride;
    uint8_t* cb = planes.cb.data + row * planes.cb.stride;
    uint8_t* cr = planes.cr.data + row * planes.cr.stride;
    for (std::size_t x = 0; x < w; ++x) {
      const YuvColour& c = yuv[from[x] & 15u];
      yTop[2 * x] = yTop[2 * x + 1] = yBottom[2 * x] = yBottom[2 * x + 1] = c.y;
      cb[x] = c.cb;
      cr[x] = c.cr;
    }
  }
}

}  // namespace apfel
