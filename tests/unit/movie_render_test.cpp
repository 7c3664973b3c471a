// A movie's frames as renderMovie hands them over: in order, each the picture of its window
// as it is computed alone, for every thread count (several frames in flight, their slots
// reused); an overflowing frame or a failing sink ends the movie after the frames before.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "fractal/kernel_registry.h"
#include "fractal/picture.h"
#include "platform/fatal_error.h"
#include "render/movie_render.h"
#include "render/recipe_pictures.h"
#include "render/scaled_render.h"
#include "render/zoom_path.h"

namespace apfel {
namespace {

struct HandedFrame {
  int index;
  View view;
  std::vector<uint8_t> pixels;
};

class RecordingSink final : public FrameSink {
 public:
  explicit RecordingSink(int failAt = -1) : failAt_(failAt) {}
  void frame(int index, const View& view, std::span<const uint8_t> pixels) override {
    if (index == failAt_) throw std::runtime_error("the sink fails");
    frames.push_back({index, view, {pixels.begin(), pixels.end()}});
  }
  std::vector<HandedFrame> frames;

 private:
  const int failAt_;
};

// The frame computed alone, its rows in order on one thread.
std::vector<uint8_t> pictureOf(const Recipe& recipe, const View& window) {
  Picture picture;
  preparePicture(picture, window, recipe.z0, recipe.depth, recipe.scale);
  std::vector<uint8_t> pixels;
  renderScaled(picture, findKernel("auto")->kernel, 1,
               [&](std::span<const uint8_t> row) { pixels.insert(pixels.end(), row.begin(), row.end()); });
  return pixels;
}

Recipe zoomRecipe() {
  Recipe recipe;
  recipe.depth = 30;
  recipe.zooms = {{100, 60, 419, 300}, {300, 225, 340, 255}};
  return recipe;
}

TEST(RenderMovie, EveryFrameIsThePictureOfItsWindowForEveryThreadCount) {
  const Recipe recipe = zoomRecipe();
  // More frames than slots for every thread count below.
  const std::vector<View> windows = movieFrames(pictureWindows(recipe), {8, 2.0, false});
  ASSERT_EQ(windows.size(), 16u);
  std::vector<std::vector<uint8_t>> alone;
  for (const View& window : windows) alone.push_back(pictureOf(recipe, window));
  // With 8 threads a batch is 7 rows, which leaves a frame's last batch short.
  for (const int threads : {1, 3, 7, 8}) {
    SCOPED_TRACE(threads);
    RecordingSink sink;
    std::atomic<int> framesDone = 0;
    renderMovie(recipe, windows, {findKernel("auto"), threads}, sink, &framesDone);
    EXPECT_EQ(framesDone.load(), 16);
    ASSERT_EQ(sink.frames.size(), 16u);
    for (int i = 0; i < 16; ++i) {
      const HandedFrame& frame = sink.frames[static_cast<std::size_t>(i)];
      EXPECT_EQ(frame.index, i);
      EXPECT_EQ(frame.view.xMin, windows[static_cast<std::size_t>(i)].xMin);
      EXPECT_TRUE(frame.pixels == alone[static_cast<std::size_t>(i)]) << "frame " << i;
    }
  }
}

TEST(RenderMovie, AnOverflowingFrameOrAFailingSinkEndsTheMovieAfterTheFramesBefore) {
  Recipe recipe = zoomRecipe();
  recipe.depth = 5;
  std::vector<View> windows = movieFrames(pictureWindows(recipe), {10, 2.0, false});
  // Frame 7: points beyond the largest binary32 value.
  windows[7] = View{-3e38f, 3e38f, 1e38f, 0};
  for (const int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    RecordingSink overflowing;
    try {
      renderMovie(recipe, windows, {findKernel("auto"), threads}, overflowing);
      ADD_FAILURE() << "no overflow";
    } catch (const FatalError& error) {
      EXPECT_STREQ(error.what(), "Overflow");
    }
    EXPECT_EQ(overflowing.frames.size(), 7u);
    RecordingSink failing(3);
    EXPECT_THROW(renderMovie(recipe, windows, {findKernel("auto"), threads}, failing), std::runtime_error);
    EXPECT_EQ(failing.frames.size(), 3u);
  }
}

}  // namespace
}  // namespace apfel
