// The palette's colours as the movies are encoded from them: Y'CbCr by the BT.709
// equations in limited range, each pixel of an .mp4 frame a 2 x 2 block with its own
// chroma sample, and the packed words of the lossless movie; rows padded past the frame
// are left alone.
#include "output/movie/movie_pixels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/palette.h"

namespace apfel {
namespace {

// Y', Cb, Cr of 8-bit R', G', B' by BT.709: E'Y = 0.2126 E'R + 0.7152 E'G + 0.0722 E'B,
// E'Cb = (E'B - E'Y) / 1.8556, E'Cr = (E'R - E'Y) / 1.5748, quantised to
// 219 E'Y + 16 and 224 E'C + 128, rounded to the nearest integer.
YuvColour bt709LimitedRange(int red, int green, int blue) {
  const double r = red / 255.0, g = green / 255.0, b = blue / 255.0;
  const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  const auto quantised = [](double value) { return static_cast<uint8_t>(std::floor(value + 0.5)); };
  return {quantised(219 * y + 16), quantised(224 * (b - y) / 1.8556 + 128), quantised(224 * (r - y) / 1.5748 + 128)};
}

TEST(PaletteYuv, EveryColourByTheBt709LimitedRangeEquations) {
  // The palette's 8-bit channels (6-bit levels 0, 21, 42, 63 spread over 0..255).
  const struct {
    int index, red, green, blue;
  } palette[] = {
      {0, 0, 0, 0},        {1, 0, 0, 170},      {2, 0, 170, 0},      {3, 0, 170, 170},
      {4, 170, 0, 0},      {5, 170, 0, 170},    {6, 170, 85, 0},     {7, 170, 170, 170},
      {8, 85, 85, 85},     {9, 85, 85, 255},    {10, 85, 255, 85},   {11, 85, 255, 255},
      {12, 255, 85, 85},   {13, 255, 85, 255},  {14, 255, 255, 85},  {15, 255, 255, 255},
  };
  const std::array<YuvColour, 16>& yuv = paletteYuv();
  for (const auto& c : palette) {
    SCOPED_TRACE("colour " + std::to_string(c.index));
    const YuvColour expected = bt709LimitedRange(c.red, c.green, c.blue);
    const YuvColour& actual = yuv[static_cast<std::size_t>(c.index)];
    EXPECT_EQ(actual.y, expected.y);
    EXPECT_EQ(actual.cb, expected.cb);
    EXPECT_EQ(actual.cr, expected.cr);
  }
  // The ends of the range: black and white are Y' 16 and 235 without colour.
  EXPECT_EQ(yuv[0].y, 16);
  EXPECT_EQ(yuv[15].y, 235);
  for (const std::size_t grey : {0u, 7u, 8u, 15u}) {
    EXPECT_EQ(yuv[grey].cb, 128) << grey;
    EXPECT_EQ(yuv[grey].cr, 128) << grey;
  }
}

// A frame of 3 x 2 pixels holding six colours (the high bits of an index ignored), into
// planes whose rows are longer than the frame's.
constexpr int kWidth = 3, kHeight = 2;
const std::vector<uint8_t> kIndices = {0, 9, 0x1c, 4, 15, 0xf6};
constexpr uint8_t kUntouched = 0xAA;

TEST(FillYuv420Doubled, EachPixelATwoByTwoBlockWithItsOwnChroma) {
  constexpr std::ptrdiff_t lumaStride = 2 * kWidth + 5, chromaStride = kWidth + 3;
  std::vector<uint8_t> luma(static_cast<std::size_t>(lumaStride * 2 * kHeight), kUntouched);
  std::vector<uint8_t> cb(static_cast<std::size_t>(chromaStride * kHeight), kUntouched), cr = cb;
  fillYuv420Doubled(kIndices, kWidth, kHeight,
                    YuvPlanes{{luma.data(), lumaStride}, {cb.data(), chromaStride}, {cr.data(), chromaStride}});
  const std::array<YuvColour, 16>& yuv = paletteYuv();
  for (std::ptrdiff_t y = 0; y < 2 * kHeight; ++y) {
    for (std::ptrdiff_t x = 0; x < lumaStride; ++x) {
      const uint8_t expected = x < 2 * kWidth ? yuv[kIndices[static_cast<std::size_t>(y / 2 * kWidth + x / 2)] & 15u].y
                                              : kUntouched;
      EXPECT_EQ(luma[static_cast<std::size_t>(y * lumaStride + x)], expected) << "Y' at " << x << ", " << y;
    }
  }
  for (std::ptrdiff_t y = 0; y < kHeight; ++y) {
    for (std::ptrdiff_t x = 0; x < chromaStride; ++x) {
      const std::size_t at = static_cast<std::size_t>(y * chromaStride + x);
      const bool inside = x < kWidth;
      const YuvColour& c = yuv[inside ? kIndices[static_cast<std::size_t>(y * kWidth + x)] & 15u : 0];
      EXPECT_EQ(cb[at], inside ? c.cb : kUntouched) << "Cb at " << x << ", " << y;
      EXPECT_EQ(cr[at], inside ? c.cr : kUntouched) << "Cr at " << x << ", " << y;
    }
  }
}

TEST(FillPacked, EachPixelItsColourAs0xFFRRGGBB) {
  constexpr std::ptrdiff_t stride = 4 * kWidth + 3;  // rows not aligned to the words
  std::vector<uint8_t> plane(static_cast<std::size_t>(stride * kHeight), kUntouched);
  fillPacked(kIndices, kWidth, kHeight, PackedPlane{plane.data(), stride});
  for (std::ptrdiff_t y = 0; y < kHeight; ++y) {
    for (std::ptrdiff_t x = 0; x < kWidth; ++x) {
      const PaletteLevels& c = kPalette[kIndices[static_cast<std::size_t>(y * kWidth + x)] & 15u];
      const uint32_t expected = 0xFF000000u | uint32_t{levelTo8Bit(c.red)} << 16 |
                                uint32_t{levelTo8Bit(c.green)} << 8 | uint32_t{levelTo8Bit(c.blue)};
      uint32_t word = 0;
      std::memcpy(&word, plane.data() + y * stride + 4 * x, sizeof word);
      EXPECT_EQ(word, expected) << "pixel " << x << ", " << y;
    }
    for (std::ptrdiff_t x = 4 * kWidth; x < stride; ++x) {
      EXPECT_EQ(plane[static_cast<std::size_t>(y * stride + x)], kUntouched) << "padding " << x << ", " << y;
    }
  }
}

}  // namespace
}  // namespace apfel
