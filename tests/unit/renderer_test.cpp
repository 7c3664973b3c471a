// The renderer: step, pixel points, escape counts, colours and the whole picture.
#include <gtest/gtest.h>

#include <algorithm>

#include "fractal/renderer.h"
#include "fractal/view.h"
#include "platform/scripted/scripted_services.h"

namespace apfel {
namespace {

// The fields are xMin, xMax, yMax and step, about -2.8, 2.8 and 2.1 here. The step stays 0 until
// deriveStep or renderPicture fills it in.
constexpr View kFirstView{-0x1.666666p+1f, 0x1.666666p+1f, 0x1.0cccccp+1f, 0};

// A count equal to the depth gives 0; any other gives count mod 15 plus 1, so 14 gives 15, 15
// wraps to 1, and 32766 gives 6 + 1 = 7.
TEST(PixelColour, CyclesFifteenColoursAndKeepsBlackForTheLimit) {
  const struct {
    int16_t iter, depth, colour;
  } cases[] = {
      {50, 50, 0}, {0, 0, 0},   {0, 50, 1},     {14, 50, 15},   {15, 50, 1},
      {29, 50, 15}, {30, 50, 1}, {0, -5, 1},    {32766, 32767, 7}, {32767, 32767, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pixelColour(c.iter, c.depth), c.colour) << c.iter << "/" << c.depth;
  }
}

TEST(FirstView, IsShiftedByMinusZ0Squared) {
  const struct {
    Complex z0;
    View expected;
  } cases[] = {
      {{0, 0}, kFirstView},
      {{1, 0}, {-0x1.e66666p+1f, 0x1.ccccccp+0f, 0x1.0cccccp+1f, 0}},
      {{0, 1}, {-0x1.ccccccp+0f, 0x1.e66666p+1f, 0x1.0cccccp+1f, 0}},
      {{1, 1}, {-0x1.666666p+1f, 0x1.666666p+1f, 0x1.99998p-4f, 0}},
  };
  for (const auto& c : cases) {
    Complex t;
    complexMul(c.z0, c.z0, t);
    EXPECT_EQ(firstView(t), c.expected) << c.z0.re << "," << c.z0.im;
  }
}

TEST(DeriveStep, IsTheWidthOver640RoundedOnce) {
  View view = kFirstView;
  deriveStep(view);
  EXPECT_EQ(view.step, 0x1.1eb852p-7f);  // 0.008750000037252902984619140625
  // Equal edges must replace the stale step of 1 with 0.
  View narrow{1.0f, 1.0f, 0, 1};
  deriveStep(narrow);
  EXPECT_EQ(narrow.step, 0.0f);
}

TEST(EscapeCount, PixelsOfTheFirstView) {
  View view = kFirstView;
  deriveStep(view);
  const struct {
    int16_t column, row, depth, count;
  } cases[] = {
      {0, 0, 50, 1},   {639, 479, 50, 1}, {320, 240, 50, 50}, {320, 240, 1000, 1000},
      {200, 200, 50, 12}, {250, 300, 50, 10}, {300, 150, 50, 50},
  };
  for (const auto& c : cases) {
    const Complex point{columnReal(view, c.column),
                        rowImaginary(view, c.row)};
    EXPECT_EQ(escapeCount({}, point, c.depth), c.count) << c.column << "," << c.row;
  }
  // The centre pixel is not the origin: 2^-24 - 7 * 2^-26 i.
  EXPECT_EQ(columnReal(view, 320), 0x1p-24f);
  EXPECT_EQ(rowImaginary(view, 240), -0x1.cp-24f);
}

// The view is kept beside the screen because renderPicture writes the derived step into it.
struct Picture {
  View view;
  ScriptedServices screen;
};

// Renders a whole picture on the in-memory screen.
void render(Picture& picture, const Complex& z0, int16_t depth) {
  picture.screen.setGraphicsMode();
  renderPicture(picture.screen, picture.view, z0, depth);
}

bool uniform(const Screen& screen, uint8_t colour) {
  const auto pixels = screen.pixels();
  return std::all_of(pixels.begin(), pixels.end(), [colour](uint8_t p) { return p == colour; });
}

// At depth -7 the count stays 0, which differs from the depth, so the colour is 1 and not black. A
// zero step puts every pixel on one point: for c = 1 + i, z goes 0, 1 + i, 1 + 3i, so the count is
// 2 and the colour 3.
TEST(RenderPicture, DegenerateLimitsAndStartValuesGiveOneColour) {
  const struct {
    const char* name;
    Complex z0;
    int16_t depth;
    View view;
    uint8_t colour;
  } cases[] = {
      {"depth 0", {0, 0}, 0, kFirstView, 0},
      {"negative depth", {0, 0}, -7, kFirstView, 1},
      {"depth 1, |z0|^2 < 4", {0, 0}, 1, kFirstView, 0},
      {"|z0|^2 exactly 4", {2, 0}, 20, kFirstView, 1},
      {"zero step", {0, 0}, 50, {-0x1p-1f, -0x1p-1f, 0x1p-2f, 0}, 0},
      {"zero step, escaping point", {0, 0}, 50, {0x1p+0f, 0x1p+0f, 0x1p+0f, 0}, 3},
  };
  for (const auto& c : cases) {
    Picture picture{c.view, {}};
    render(picture, c.z0, c.depth);
    EXPECT_TRUE(uniform(picture.screen.screen, c.colour)) << c.name;
    // A cleared screen is already colour 0, so only the pixel total shows that the black cases
    // were drawn.
    EXPECT_EQ(picture.screen.plottedPixels, 640 * 480) << c.name;
  }
}

TEST(RenderPicture, FirstViewAtDepth50) {
  Picture picture{kFirstView, {}};
  render(picture, {0, 0}, 50);
  const Screen& s = picture.screen.screen;
  EXPECT_EQ(picture.view.step, 0x1.1eb852p-7f);
  EXPECT_EQ(s.pixel(0, 0), 2);
  EXPECT_EQ(s.pixel(639, 479), 2);
  EXPECT_EQ(s.pixel(320, 240), 0);
  // The count here is 12, as in the EscapeCount cases, and 12 + 1 gives 13.
  EXPECT_EQ(s.pixel(200, 200), 13);
  EXPECT_EQ(s.pixel(250, 300), 11);
  EXPECT_EQ(s.pixel(300, 150), 0);
}

// Both parts of z0^2 are about 2.83e38, but |z0|^2 is about 4e38, above the binary32 maximum of
// about 3.40e38. Depths 0 and -3 must throw as well, so the limit may not be tested ahead of the
// overflow.
TEST(RenderPicture, OverflowAtTheFirstPixelDrawsNothing) {
  const Complex z0{1.8477591e19f, 7.6536686e18f};
  Complex t;
  complexMul(z0, z0, t);  // both components fit
  for (int16_t depth : {int16_t{0}, int16_t{-3}, int16_t{50}}) {
    Picture picture{firstView(t), {}};
    EXPECT_THROW(render(picture, z0, depth), FatalError);
    EXPECT_EQ(picture.screen.plottedPixels, 0);
  }
}

}  // namespace
}  // namespace apfel
