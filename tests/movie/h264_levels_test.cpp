// The H.264 level chosen for a movie's frames: the lowest that holds their size and
// macroblock rate, at the edges of the levels, and none past the largest.
#include "output/movie/h264_levels.h"

#include <gtest/gtest.h>

namespace apfel {
namespace {

TEST(H264Levels, TheLowestLevelThatHoldsTheFramesAndTheirRate) {
  const struct {
    int width, height, framesPerSecond;
    std::optional<int> idc;
  } cases[] = {
      {2, 2, 1, 10},           // a partial macroblock counts whole
      {176, 144, 15, 10},      // 99 macroblocks, 1485 a second: level 1's most
      {176, 144, 16, 11},      // 1584 a second
      {178, 144, 15, 11},      // a column of partial macroblocks more: 108 a frame
      {640, 480, 30, 30},      // 1200 macroblocks, 36,000 a second
      {640, 480, 34, 31},      // 40,800 a second, past level 3's 40,500
      {640, 480, 90, 31},      // 108,000: level 3.1's most
      {640, 480, 91, 32},
      {1280, 960, 30, 32},     // 4800 macroblocks
      {1920, 1080, 30, 40},    // 8160 macroblocks, 244,800 a second: under level 4's 245,760
      {1920, 1104, 30, 42},    // 8280 macroblocks pass level 4.1's 8192
      {1920, 1440, 30, 50},    // 10,800 macroblocks pass level 4.2's 8704
      {8192, 16, 1, 51},       // 512 macroblocks in a row: only a level of 32,768 a frame and more
      {6400, 4800, 30, 60},    // 120,000 macroblocks, 3.6 million a second
      {6400, 4800, 120, 62},   // 14.4 million a second
      {7040, 5280, 1, std::nullopt},   // 145,200 macroblocks pass the most of any level, 139,264
      {10240, 7680, 30, std::nullopt},
      {3840, 2160, 300, 62},   // 32,400 macroblocks, 9.72 million a second
      {3840, 2160, 600, std::nullopt},  // 19.44 million a second pass level 6.2's 16.7 million
  };
  for (const auto& c : cases) {
    const std::optional<H264Level> level = h264LevelFor(c.width, c.height, c.framesPerSecond);
    ASSERT_EQ(level.has_value(), c.idc.has_value()) << c.width << " x " << c.height << " at " << c.framesPerSecond;
    if (level) {
      EXPECT_EQ(level->idc, *c.idc) << c.width << " x " << c.height << " at " << c.framesPerSecond;
    }
  }
}

// The High profile's rates and buffers: a quarter above the table's units of 1000 bits.
TEST(H264Levels, RateAndBufferOfTheHighProfile) {
  const struct {
    int idc;
    int64_t bitsPerSecond, bufferBits;
  } cases[] = {
      {10, 80'000, 218'750},
      {30, 12'500'000, 12'500'000},
      {40, 25'000'000, 31'250'000},
      {51, 300'000'000, 300'000'000},
      {62, 1'000'000'000, 1'000'000'000},
  };
  for (const auto& c : cases) {
    const std::optional<H264Level> level = h264Level(c.idc);
    ASSERT_TRUE(level) << c.idc;
    EXPECT_EQ(level->maxBitsPerSecond, c.bitsPerSecond) << c.idc;
    EXPECT_EQ(level->maxBufferBits, c.bufferBits) << c.idc;
  }
  EXPECT_FALSE(h264Level(9));
  EXPECT_FALSE(h264Level(63));
}

}  // namespace
}  // namespace apfel
