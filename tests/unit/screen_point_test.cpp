// Where a pointer position in logical screen coordinates falls on the screen.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/screen_point.h"

namespace apfel {
namespace {

TEST(ScreenPoint, PointerPositionsClampToTheScreen) {
  const struct {
    float x, y;
    ScreenPoint expected;
  } cases[] = {
      {0.0f, 0.0f, {0, 0}},         {100.75f, 50.5f, {100, 50}},    {639.99f, 479.99f, {639, 479}},
      {640.0f, 480.0f, {639, 479}}, {-0.25f, 10.0f, {0, 10}},       {-300.0f, -1.0f, {0, 0}},
      {5000.0f, 240.0f, {639, 240}}, {320.0f, 1e30f, {320, 479}},   {NAN, NAN, {0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(clampToScreen(c.x, c.y), c.expected) << c.x << ", " << c.y;
  }
}

}  // namespace
}  // namespace apfel
