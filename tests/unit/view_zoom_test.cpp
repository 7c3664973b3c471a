// The window a zoom frame leads to: the corners in any order, each edge rounded once to
// binary32 from the 64-bit working precision.
#include <gtest/gtest.h>

#include <cstdint>

#include "fractal/view.h"

namespace apfel {
namespace {

// The first window of z0 = 0 with the step of its picture.
constexpr View kFirstView{-0x1.666666p+1f, 0x1.666666p+1f, 0x1.0cccccp+1f, 0x1.1eb852p-7f};

// The expected values are the exact results of n * step + xMin (or yMax - n * step)
// rounded first to a 64-bit significand and then to binary32, ties to even each time.
TEST(ZoomView, NewWindowFromTwoCorners) {
  // A 25-bit product 3 * (1 + 2^-23) that lies halfway between two binary32 values, with
  // a tiny xMin and yMax beside it: 2^-80 vanishes in the 64-bit sum, which leaves a tie
  // that goes to even; 2^-58 survives in 64 bits (but not in 53) and decides the rounding.
  constexpr View kTieLost{-0x1p-80f, 0, 0x1p-80f, 0x1.000002p+0f};
  constexpr View kTieKept{-0x1p-58f, 0, 0x1p-58f, 0x1.000002p+0f};
  // Columns 100 and 101 of this window both round to xMin = 1.
  constexpr View kNarrow{1.0f, 0x1.000002p+0f, 0.5f, 0x1.99999ap-33f};
  constexpr View kStepZero{1.0f, 1.0f, 0.5f, 0.0f};
  const struct {
    const char* name;
    View view;
    int16_t xa, ya, xb, yb;
    float xMin, xMax, yMax;
  } cases[] = {
      {"drag down-right", kFirstView, 100, 60, 419, 300, -0x1.ecccccp+0f, 0x1.c00002p-1f, 0x1.933332p+0f},
      {"drag up-left", kFirstView, 419, 300, 100, 60, -0x1.ecccccp+0f, 0x1.c00002p-1f, 0x1.933332p+0f},
      {"drag down-left", kFirstView, 419, 60, 100, 300, -0x1.ecccccp+0f, 0x1.c00002p-1f, 0x1.933332p+0f},
      {"drag up-right", kFirstView, 100, 300, 419, 60, -0x1.ecccccp+0f, 0x1.c00002p-1f, 0x1.933332p+0f},
      {"click at the centre", kFirstView, 320, 240, 320, 240, 0x1p-24f, 0x1.1eb8d2p-7f, -0x1.cp-24f},
      {"click at the last pixel", kFirstView, 639, 479, 639, 479, 0x1.6547aep+1f, 0x1.666668p+1f, -0x1.0bae16p+1f},
      {"full width", kFirstView, 0, 0, 639, 479, kFirstView.xMin, 0x1.666668p+1f, kFirstView.yMax},
      {"tie lost in 64 bits", kTieLost, 1, 3, 2, 3, 0x1.000002p+0f, 0x1.800004p+1f, -0x1.800004p+1f},
      {"tie kept apart in 64 bits", kTieKept, 1, 3, 2, 3, 0x1.000002p+0f, 0x1.800002p+1f, -0x1.800002p+1f},
      {"narrow frame", kNarrow, 100, 60, 100, 60, 1.0f, 1.0f, 0.5f},
      {"step zero", kStepZero, 0, 0, 639, 479, 1.0f, 1.0f, 0.5f},
  };
  for (const auto& c : cases) {
    View view = c.view;
    zoomView(view, c.xa, c.ya, c.xb, c.yb);
    EXPECT_EQ(view, (View{c.xMin, c.xMax, c.yMax, c.view.step})) << c.name;
  }
}

TEST(ZoomView, NarrowFrameGivesStepZeroAndLaterZoomsChangeNothing) {
  View view{1.0f, 0x1.000002p+0f, 0.5f, 0};
  deriveStep(view);
  ASSERT_EQ(view.step, 0x1.99999ap-33f);
  zoomView(view, 100, 60, 100, 60);
  deriveStep(view);
  EXPECT_EQ(view, (View{1.0f, 1.0f, 0.5f, 0.0f}));
  zoomView(view, 639, 479, 17, 3);
  EXPECT_EQ(view, (View{1.0f, 1.0f, 0.5f, 0.0f}));
}

}  // namespace
}  // namespace apfel
