// The progress bar's line: the rows of the picture being computed (480 x N at scale N),
// the time left, and never wider than the terminal, the bar giving way first.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "render/progress_bar.h"

namespace apfel {
namespace {

TEST(ProgressLine, FitsTheTerminalAndCountsTheRowsOfThePictureComputed) {
  const struct {
    ProgressPlan plan;
    int unitsDone;
    int columns;
    std::optional<int> left;
    std::string line;
  } cases[] = {
      {{2, 1}, 120, 80, 5, "picture 1/2 [##########..............................] 120/480 rows, 0:05 left"},
      {{2, 1}, 960, 80, 0, "picture 2/2 [########################################] 480/480 rows, 0:00 left"},
      {{1, 1}, 0, 80, std::nullopt, "picture 1/1 [........................................] 0/480 rows"},
      // The last picture at scale 3 has 1440 rows; the ones before it 480.
      {{2, 3}, 480 + 360, 80, 75, "picture 2/2 [##########..............................] 360/1440 rows, 1:15 left"},
      {{2, 3}, 479, 80, 3725, "picture 1/2 [#####################################.] 479/480 rows, 1:02:05 left"},
      // Narrower: a shorter bar, then none, then the words go.
      {{2, 16}, 480 + 3840, 60, 9, "picture 2/2 [#########..........] 3840/7680 rows, 0:09 left"},
      {{2, 16}, 480 + 3840, 45, 9, "picture 2/2 3840/7680 rows, 0:09 left"},
      {{2, 16}, 480 + 3840, 30, 9, "2/2 3840/7680 0:09"},
      {{2, 16}, 480 + 3840, 10, 9, "2/2 3840/"},
      {{1, 1}, 0, 1, 0, ""},
      // A movie counts its finished frames.
      {{120, 1, ProgressUnit::Frames}, 30, 80, 9, "frame 30/120 [##########..............................] 0:09 left"},
      {{120, 1, ProgressUnit::Frames}, 0, 80, std::nullopt, "frame 0/120 [........................................]"},
      {{120, 1, ProgressUnit::Frames}, 30, 20, 9, "30/120 0:09"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string line = progressLine(c.plan, c.unitsDone, c.columns, c.left);
    EXPECT_EQ(line, c.line);
    EXPECT_LT(line.size(), static_cast<std::size_t>(c.columns));
  }
}

TEST(ProgressLine, TimeLeftFollowsThePixelsDone) {
  EXPECT_EQ(secondsLeft({1, 1}, 0, 3.0), std::nullopt);
  EXPECT_EQ(secondsLeft({1, 1}, 240, 3.0), 3);
  EXPECT_EQ(secondsLeft({1, 1}, 480, 3.0), 0);
  // Two pictures at scale 1 and 2: the first is a fifth of the pixels.
  EXPECT_EQ(secondsLeft({2, 2}, 480, 2.0), 8);
  EXPECT_EQ(secondsLeft({2, 2}, 480 + 480, 6.0), 4);
  EXPECT_EQ(secondsLeft({120, 1, ProgressUnit::Frames}, 30, 10.0), 30);
}

}  // namespace
}  // namespace apfel
