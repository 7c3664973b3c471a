#include "output/movie/h264_levels.h"

#include <array>

namespace apfel {

namespace {

// The limits of each level (MaxMBPS, MaxFS, MaxBR and MaxCPB of the standard's level
// table). MaxBR and MaxCPB are given there in units of 1000 bits for the Baseline and Main
// profiles; the High profile the encoder uses allows 1250 bits a unit (cpbBrVclFactor).
// Level 1b is left out: levels 1.1 and up hold every frame it holds.
struct LevelLimits {
  int idc;
  int64_t maxMbps;
  int maxFs;
  int64_t maxBr, maxCpb;  // units of the table
};
constexpr std::array<LevelLimits, 19> kLevels{{
    {10, 1485, 99, 64, 175},
    {11, 3000, 396, 192, 500},
    {12, 6000, 396, 384, 1000},
    {13, 11880, 396, 768, 2000},
    {20, 11880, 396, 2000, 2000},
    {21, 19800, 792, 4000, 4000},
    {22, 20250, 1620, 4000, 4000},
    {30, 40500, 1620, 10000, 10000},
    {31, 108000, 3600, 14000, 14000},
    {32, 216000, 5120, 20000, 20000},
    {40, 245760, 8192, 20000, 25000},
    {41, 245760, 8192, 50000, 62500},
    {42, 522240, 8704, 50000, 62500},
    {50, 589824, 22080, 135000, 135000},
    {51, 983040, 36864, 240000, 240000},
    {52, 2073600, 36864, 240000, 240000},
    {60, 4177920, 139264, 240000, 240000},
    {61, 8355840, 139264, 480000, 480000},
    {62, 16711680, 139264, 800000, 800000},
}};
constexpr int64_t kHighBitsPerUnit = 1250;

H264Level inHighProfile(const LevelLimits& l) {
  return H264Level{l.idc, l.maxMbps, l.maxFs, l.maxBr * kHighBitsPerUnit, l.maxCpb * kHighBitsPerUnit};
}

int64_t macroblocks(int pixels) { return (int64_t{pixels} + 15) / 16; }

}  // namespace

int64_t h264FrameMacroblocks(int width, int height) { return macroblocks(width) * macroblocks(height); }

std::optional<H264Level> h264Level(int idc) {
  for (const LevelLimits& l : kLevels) {
    if (l.idc == idc) return inHighProfile(l);
  }
  return std::nullopt;
}

std::optional<H264Level> h264LevelFor(int width, int height, int framesPerSecond) {
  const int64_t across = macroblocks(width), down = macroblocks(height);
  const int64_t frame = across * down;
  for (const LevelLimits& l : kLevels) {
    // Besides the frame's area, neither side may pass sqrt(8 MaxFS) macroblocks.
    if (frame <= l.maxFs && across * across <= 8 * int64_t{l.maxFs} && down * down <= 8 * int64_t{l.maxFs} &&
        frame * framesPerSecond <= l.maxMbps) {
      return inHighProfile(l);
    }
  }
  return std::nullopt;
}

}  // namespace apfel
