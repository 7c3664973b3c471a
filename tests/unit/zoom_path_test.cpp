// The path of a zoom movie: the end frames are the pictures' windows bit for bit, the width
// shrinks by one factor from frame to frame around the zoom's fixed point, and each zoom
// gets frames in proportion to how much it magnifies.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "render/zoom_path.h"

namespace apfel {
namespace {

bool sameWindow(const View& a, const View& b) {
  return std::bit_cast<uint32_t>(a.xMin) == std::bit_cast<uint32_t>(b.xMin) &&
         std::bit_cast<uint32_t>(a.xMax) == std::bit_cast<uint32_t>(b.xMax) &&
         std::bit_cast<uint32_t>(a.yMax) == std::bit_cast<uint32_t>(b.yMax);
}

double width(const View& v) { return static_cast<double>(v.xMax) - v.xMin; }

constexpr View kFirst{-0x1.666666p+1f, 0x1.666666p+1f, 0x1.0cccccp+1f, 0x1.1eb852p-7f};
// A zoom to the frame 100,60 .. 419,300 of the first window, and one more into that.
constexpr View kHalf{-0x1.ecccccp+0f, 0x1.c00002p-1f, 0x1.933332p+0f, 0};
constexpr View kDeep{-0x1.6147aep+0f, -0x1.5f5c28p+0f, 0x1.3e147ap+0f, 0};

TEST(MovieFrames, EndFramesAreThePicturesAndWidthsNeverGrowInAZoomIn) {
  const struct {
    const char* name;
    std::vector<View> windows;
    MovieTiming timing;
  } cases[] = {
      {"one zoom", {kFirst, kHalf}, {30, 2.0, false}},
      {"two zooms", {kFirst, kHalf, kDeep}, {24, std::nullopt, false}},
      {"reversed", {kFirst, kHalf, kDeep}, {30, 3.0, true}},
      {"into no width", {kHalf, View{0x1.2p-3f, 0x1.2p-3f, 0.5f, 0}}, {10, 2.0, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<View> frames = movieFrames(c.windows, c.timing);
    const View& first = c.timing.reverse ? c.windows.back() : c.windows.front();
    const View& last = c.timing.reverse ? c.windows.front() : c.windows.back();
    ASSERT_GE(frames.size(), 2u);
    EXPECT_TRUE(sameWindow(frames.front(), first));
    EXPECT_TRUE(sameWindow(frames.back(), last));
    EXPECT_EQ(frames.front().step, 0.0f);
    for (std::size_t k = 1; k < frames.size(); ++k) {
      if (c.timing.reverse) {
        EXPECT_GE(width(frames[k]), width(frames[k - 1])) << k;
      } else {
        EXPECT_LE(width(frames[k]), width(frames[k - 1])) << k;
      }
    }
  }
}

// In one zoom the width shrinks by the same factor in every frame, and the zoom's fixed
// point keeps its place in the window (to within the binary32 rounding of the edges, a
// few units in 2^-24 of the edges against widths of at least 2^-8 of them here).
TEST(MovieFrames, TheWidthShrinksByOneFactorAroundTheFixedPoint) {
  const std::vector<View> frames = movieFrames(std::vector<View>{kFirst, kHalf}, {30, 2.0, false});
  ASSERT_EQ(frames.size(), 60u);
  const double s = width(kHalf) / width(kFirst);
  const double factor = std::pow(s, 1.0 / 59);
  const double fixedX = (static_cast<double>(kHalf.xMin) - s * kFirst.xMin) / (1 - s);
  const double fixedY = (static_cast<double>(kHalf.yMax) - s * kFirst.yMax) / (1 - s);
  const double placeX = (fixedX - kFirst.xMin) / width(kFirst);
  const double placeY = (kFirst.yMax - fixedY) / width(kFirst);
  for (std::size_t k = 1; k < frames.size(); ++k) {
    EXPECT_NEAR(width(frames[k]) / width(frames[k - 1]), factor, 1e-5) << k;
    EXPECT_NEAR((fixedX - frames[k].xMin) / width(frames[k]), placeX, 1e-5) << k;
    EXPECT_NEAR((frames[k].yMax - fixedY) / width(frames[k]), placeY, 1e-5) << k;
  }
}

// Each zoom's share of the frames follows its halvings of the width: a zoom by 2 and one
// by 8 get a quarter and three quarters; a pan gets the time of a zoom by 1 + distance.
TEST(MovieFrames, ZoomsGetFramesInProportionToTheirMagnification) {
  const View a{0.0f, 8.0f, 3.0f, 0};
  const View b{2.0f, 6.0f, 1.5f, 0};       // width 4: one halving
  const View c{3.5f, 4.0f, 0.375f, 0};     // width 0.5: three halvings
  EXPECT_EQ(zoomWeight(a, b), 1.0);
  EXPECT_EQ(zoomWeight(b, c), 3.0);
  EXPECT_EQ(zoomWeight(b, a), 1.0);  // out as much as in
  const View moved{6.0f, 10.0f, 1.5f, 0};  // b moved right by its width
  EXPECT_EQ(zoomWeight(b, moved), 1.0);     // log2(1 + 1)
  const std::vector<View> frames = movieFrames(std::vector<View>{a, b, c}, {30, 4.0, false});
  ASSERT_EQ(frames.size(), 120u);
  int inFirst = 0;
  for (const View& frame : frames) inFirst += width(frame) > 4.0 ? 1 : 0;
  EXPECT_EQ(inFirst, 30);  // frames 0 .. 29 of 0 .. 119 lie before a quarter of the way
  // The default length: one second a halving, at least two.
  EXPECT_EQ(movieFrames(std::vector<View>{a, b, c}, {10, std::nullopt, false}).size(), 40u);
  EXPECT_EQ(movieFrames(std::vector<View>{a, b}, {10, std::nullopt, false}).size(), 20u);
}

TEST(MovieFrames, WindowsThatLeadNowhereAreRefused) {
  EXPECT_THROW(movieFrames(std::vector<View>{kFirst}, {}), std::invalid_argument);
  EXPECT_THROW(movieFrames(std::vector<View>{kFirst, kFirst, kFirst}, {}), std::invalid_argument);
  // A zoom that leads nowhere between two that do takes no frames.
  const std::vector<View> frames = movieFrames(std::vector<View>{kFirst, kHalf, kHalf, kDeep}, {30, 2.0, false});
  EXPECT_TRUE(sameWindow(frames.back(), kDeep));
  for (const View& frame : frames) EXPECT_TRUE(std::isfinite(frame.xMin) && std::isfinite(frame.xMax));
}

}  // namespace
}  // namespace apfel
