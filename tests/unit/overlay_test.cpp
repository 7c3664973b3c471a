// The XOR overlay: which pixels a crosshair or frame inverts, the puts it makes, that a
// second drawing restores the screen, and that a put off the screen is fatal.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/unit/recording_services.h"
#include "zoom/overlay.h"

namespace apfel {
namespace {

using fake::putCall;
using fake::RecordingServices;

struct Figure {
  bool crosshair;
  int16_t a, b, c, d;  // crosshair: x, y; frame: xa, ya, xb, yb
};

void draw(Services& services, OverlayBlock& block, const Figure& f) {
  if (f.crosshair) {
    drawCrosshair(services, block, f.a, f.b);
  } else {
    drawFrame(services, block, f.a, f.b, f.c, f.d);
  }
}

// The pixels a figure should invert, stated from its shape alone: row and column of a
// crosshair without the crossing pixel; the outline of a frame's rectangle.
bool inverted(const Figure& f, int x, int y) {
  if (f.crosshair) return (x == f.a) != (y == f.b);
  const int left = std::min(f.a, f.c), right = std::max(f.a, f.c);
  const int top = std::min(f.b, f.d), bottom = std::max(f.b, f.d);
  const bool inside = x >= left && x <= right && y >= top && y <= bottom;
  return inside && (x == left || x == right || y == top || y == bottom);
}

std::vector<uint8_t> pixels(const Screen& screen) {
  return {screen.pixels().begin(), screen.pixels().end()};
}

std::ostream& operator<<(std::ostream& out, const Figure& f) {
  out << (f.crosshair ? "crosshair(" : "frame(") << f.a << "," << f.b;
  if (!f.crosshair) out << "," << f.c << "," << f.d;
  return out << ")";
}

const Figure kFigures[] = {
    {true, 100, 50, 0, 0},     {true, 0, 0, 0, 0},        {true, 639, 479, 0, 0},
    {true, 20, 8, 0, 0},  // through the prompt text
    {false, 5, 7, 5, 7},       // one pixel
    {false, 10, 10, 11, 20},   // dx = 1: one 2 x 11 block
    {false, 10, 10, 30, 11},   // dy = 1
    {false, 10, 10, 12, 10},   // dy = 0, dx = 2
    {false, 10, 10, 12, 12},   // 3 x 3 ring, centre untouched
    {false, 419, 300, 100, 60},
    {false, 0, 0, 100, 30},    // across the prompt text
    {false, 0, 0, 639, 479},   // the whole screen border
    {false, 638, 477, 639, 479},
};

TEST(FillOverlayBlock, SetsEveryWordAndDrawingKeepsTheData) {
  OverlayBlock block{};
  fillOverlayBlock(block);
  EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](uint16_t w) { return w == 0xFFFF; }));
  RecordingServices services;
  for (const Figure& f : kFigures) draw(services, block, f);
  EXPECT_TRUE(std::all_of(block.begin() + 2, block.end(), [](uint16_t w) { return w == 0xFFFF; }));
}

// Over a picture of every colour with the prompt text on it: one drawing inverts exactly
// the figure's pixels (c becomes c XOR 15), the second restores every pixel.
TEST(Overlay, InvertsExactlyTheFigureAndASecondDrawingRestoresTheScreen) {
  OverlayBlock block;
  fillOverlayBlock(block);
  RecordingServices services;
  fake::paintPattern(services.screen);
  services.screen.locate(1, 1);
  services.screen.writeText("1. Ecke:");
  const std::vector<uint8_t> before = pixels(services.screen);

  for (const Figure& f : kFigures) {
    draw(services, block, f);
    int wrong = 0;
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        const uint8_t original = before[static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x)];
        const uint8_t want = inverted(f, x, y) ? static_cast<uint8_t>(original ^ 15) : original;
        if (services.screen.pixel(x, y) != want && wrong++ < 5) {
          ADD_FAILURE() << f << " pixel (" << x << ", " << y << ")";
        }
      }
    }
    EXPECT_EQ(wrong, 0) << f;
    draw(services, block, f);
    EXPECT_EQ(pixels(services.screen), before) << f << " drawn twice";
  }
}

TEST(Overlay, PutsInTheirOrderWithTheirHeaders) {
  const struct {
    Figure figure;
    std::vector<fake::Call> puts;
  } cases[] = {
      {{true, 100, 50, 0, 0}, {putCall(0, 50, 640, 1), putCall(100, 0, 1, 480)}},
      {{true, 639, 479, 0, 0}, {putCall(0, 479, 640, 1), putCall(639, 0, 1, 480)}},
      {{false, 5, 7, 5, 7}, {putCall(5, 7, 1, 1)}},
      {{false, 10, 20, 11, 10}, {putCall(10, 10, 2, 11)}},
      {{false, 0, 479, 639, 478}, {putCall(0, 478, 640, 2)}},
      {{false, 0, 0, 639, 479},
       {putCall(0, 0, 639, 1), putCall(1, 479, 639, 1), putCall(0, 1, 1, 479), putCall(639, 0, 1, 479)}},
      {{false, 12, 12, 10, 10},
       {putCall(10, 10, 2, 1), putCall(11, 12, 2, 1), putCall(10, 11, 1, 2), putCall(12, 10, 1, 2)}},
  };
  for (const auto& c : cases) {
    OverlayBlock block;
    fillOverlayBlock(block);
    RecordingServices services;
    draw(services, block, c.figure);
    EXPECT_EQ(services.puts(), c.puts) << c.figure;
  }
}

// A frame depends only on its rectangle, not on which corners name it.
TEST(DrawFrame, AllFourCornerOrdersMakeTheSamePuts) {
  const Figure rectangles[] = {
      {false, 100, 60, 419, 300}, {false, 10, 10, 11, 20}, {false, 10, 10, 30, 11}, {false, 3, 4, 5, 6}};
  for (const Figure& r : rectangles) {
    OverlayBlock block;
    fillOverlayBlock(block);
    RecordingServices first;
    fake::paintPattern(first.screen);
    drawFrame(first, block, r.a, r.b, r.c, r.d);
    const Figure others[] = {{false, r.c, r.d, r.a, r.b}, {false, r.a, r.d, r.c, r.b}, {false, r.c, r.b, r.a, r.d}};
    for (const Figure& o : others) {
      RecordingServices services;
      fake::paintPattern(services.screen);
      draw(services, block, o);
      EXPECT_EQ(services.puts(), first.puts()) << o;
      EXPECT_EQ(pixels(services.screen), pixels(first.screen)) << o;
    }
  }
}

TEST(Overlay, APutOffTheScreenIsAnIllegalFunctionCall) {
  const Figure cases[] = {
      {true, 640, 0, 0, 0},  {true, 0, 480, 0, 0},       {true, -1, 10, 0, 0},
      {false, -1, 0, 5, 5},  {false, 600, 400, 640, 470}, {false, 600, 400, 620, 480},
      {false, 639, 0, 640, 0},
  };
  for (const Figure& f : cases) {
    OverlayBlock block;
    fillOverlayBlock(block);
    RecordingServices services;
    try {
      draw(services, block, f);
      ADD_FAILURE() << f << " did not fail";
    } catch (const FatalError& error) {
      EXPECT_STREQ(error.what(), "Illegal function call") << f;
    }
  }
}

}  // namespace
}  // namespace apfel
