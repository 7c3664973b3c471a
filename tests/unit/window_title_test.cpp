// The zoom phase's window title: depth, centre and width of the window on screen.
#include <gtest/gtest.h>

#include <string>

#include "app/window_title.h"

namespace apfel {
namespace {

// The real centre and the width come from the edges, and the imaginary centre lies 240 steps below
// yMax. For the narrowest window that gives (0.125 + 0.125000015) / 2 = 0.12500001, then 0.25 -
// 240 * 2^-32 = 0.24999994, and a width of 2^-26 = 1.49e-8.
TEST(WindowTitle, DepthCentreAndWidth) {
  const struct {
    const char* name;
    int16_t depth;
    // In the order xMin, xMax, yMax, step.
    View view;
    const char* title;
  } cases[] = {
      {"first window of z0 = 0: the centre lies a little below the axis", 50,
       {-0x1.666666p+1f, 0x1.666666p+1f, 0x1.0cccccp+1f, 0x1.1eb852p-7f},
       "apfel  50  0.00000000 - 0.00000010i  width 5.6"},
      {"deep window", 32767, {-0x1.7cbf8cp-1f, -0x1.7cbe3ep-1f, 0x1.0dfcb2p-3f, 0x1.0b3334p-26f},
       "apfel  32767  -0.74364391 + 0.13182590i  width 9.95e-6"},
      {"narrowest steps: 8 decimals still tell neighbours apart", 1,
       {0x1p-3f, 0x1.000002p-3f, 0x1p-2f, 0x1p-32f}, "apfel  1  0.12500001 + 0.24999994i  width 1.49e-8"},
      {"far out: exponent form", -5, {-0x1p+60f, 0x1p+61f, -0x1p+59f, 0x1p+52f},
       "apfel  -5  5.76460752e+17 - 1.65732466e+18i  width 3.46e18"},
      {"step 0: width 0", 0, {1.0f, 1.0f, 0.5f, 0.0f}, "apfel  0  1.00000000 + 0.50000000i  width 0"},
  };
  for (const auto& c : cases) EXPECT_EQ(WindowTitle(c.depth, c.view).text(), c.title) << c.name;
}

// The limit counts the whole text, so a long note loses its end while the title before it stays
// whole.
TEST(WindowTitle, ANoteGoesBehindTheTitleAndIsCutToFit) {
  const View view{-0x1.666666p+1f, 0x1.666666p+1f, 0x1.0cccccp+1f, 0x1.1eb852p-7f};
  WindowTitle title(50, view);
  title.addNote("not saved: disk full");
  EXPECT_EQ(title.text(), "apfel  50  0.00000000 - 0.00000010i  width 5.6  not saved: disk full");

  // Copied from its text, as a title is kept to be noted later.
  WindowTitle again(title.text());
  EXPECT_EQ(again.text(), title.text());
  again.addNote(std::string(200, 'x'));
  EXPECT_EQ(again.text().size(), 127u);
  // The noted title has 46 + 2 + 20 = 68 characters; two more spaces leave room for 57 of the 200
  // x up to 127.
  EXPECT_EQ(again.text(), std::string(title.text()) + "  " + std::string(127 - title.text().size() - 2, 'x'));
  again.addNote("more");
  EXPECT_EQ(again.text().size(), 127u) << "a full title takes no more";
}

}  // namespace
}  // namespace apfel
