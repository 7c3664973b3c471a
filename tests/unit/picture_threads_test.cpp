// Pictures computed on several threads into a count buffer and plotted in row order: the
// same screen and step as renderPicture, also for pictures one after another on the same
// threads; a failing row stops the threads with the error a render from the top meets
// first, and so does an end of the program while the rows are plotted.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "fractal/kernel_registry.h"
#include "fractal/picture_threads.h"
#include "fractal/renderer.h"
#include "fractal/view.h"
#include "platform/dimensions.h"
#include "platform/forwarding_services.h"
#include "platform/scripted/scripted_services.h"
#include "tests/unit/per_target.h"

namespace apfel {
namespace {

View startView(const Complex& z0) {
  Complex t;
  complexMul(z0, z0, t);
  return firstView(t);
}

View zoomedView(std::initializer_list<std::array<int16_t, 4>> frames) {
  View view = startView({});
  for (const auto& f : frames) {
    deriveStep(view);
    zoomView(view, f[0], f[1], f[2], f[3]);
  }
  return view;
}

struct NamedKernel {
  const char* name;
  Kernel kernel;
};

// The kernel under test, given at most `most` rows a call, so that it returns fewer than
// asked.
Kernel underTest = nullptr;

template <int32_t most>
int rowsAtMost(const RowsRequest& request, std::span<int16_t> counts) {
  return underTest({request.picture, request.firstRow, std::min(request.rows, int32_t{most})}, counts);
}

// The scripted backend, wrapped to check that the pixels come strictly in order, from the
// top and left to right.
class InOrderServices final : public ForwardingServices {
 public:
  ScriptedServices scripted;

  InOrderServices() : ForwardingServices(scripted) {}
  void plotPixel(int16_t x, int16_t y, int16_t colour) override {
    EXPECT_EQ(y * long{kScreenWidth} + x, scripted.plottedPixels) << "pixel (" << x << ", " << y << ") out of turn";
    ForwardingServices::plotPixel(x, y, colour);
  }
};

class PictureThreadsWith : public PerTarget {};

TEST_P(PictureThreadsWith, DrawWhatRenderPictureDrawsForAnyThreadCount) {
  const struct {
    const char* name;
    View view;
    Complex z0;
    int16_t depth;
  } cases[] = {
      {"first view", startView({}), {}, 60},
      {"two zooms", zoomedView({{100, 60, 419, 300}, {300, 200, 200, 100}}), {}, 120},
      {"z0 = 0.5 - 0.4i", startView({0x1p-1f, -0x1.99999ap-2f}), {0x1p-1f, -0x1.99999ap-2f}, 60},
      {"depth 0", startView({}), {}, 0},
      {"depth -1", startView({}), {}, -1},
  };
  std::vector<std::unique_ptr<ScriptedServices>> expected;
  for (const auto& c : cases) {
    expected.push_back(std::make_unique<ScriptedServices>());
    expected.back()->setGraphicsMode();
    View view = c.view;
    renderPicture(*expected.back(), view, c.z0, c.depth, referenceKernel);
  }
  const auto actual = std::make_unique<InOrderServices>();
  actual->setGraphicsMode();
  underTest = target().withCycles;
  const NamedKernel kernels[] = {
      {"all rows a call", underTest},
      {"one row a call", rowsAtMost<1>},
      {"5 rows a call at most", rowsAtMost<5>},
  };
  for (const NamedKernel& kernel : kernels) {
    for (int threadCount : {1, 2, 7, 1000}) {
      // One set of threads for all pictures, parked in between.
      PictureThreads threads(threadCount);
      EXPECT_EQ(threads.threads(), std::min(threadCount, 480));
      for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(std::string(c.name) + ", " + kernel.name + ", threads " + std::to_string(threadCount));
        std::ranges::fill(threads.counts(), -1);
        actual->scripted.screen.setGraphicsMode();  // cleared to 0
        View view = c.view;
        std::atomic<int> rowsDone{0};
        actual->scripted.plottedPixels = 0;
        threads.render(*actual, view, c.z0, c.depth, kernel.kernel, &rowsDone);
        View renderedView = c.view;
        deriveStep(renderedView);
        EXPECT_EQ(view, renderedView);
        EXPECT_EQ(rowsDone.load(), kScreenHeight);
        EXPECT_EQ(actual->scripted.plottedPixels, 640 * 480);
        EXPECT_TRUE(std::ranges::equal(actual->scripted.screen.pixels(), expected[i]->screen.pixels()));
      }
    }
  }
}

// Rows of the view below have c.im = 1000 - row exactly. Rows from kFirstFailing on throw;
// kFirstFailing lies inside a batch.
constexpr View kRowNumberView{0.0f, 640.0f, 1000.0f, 0.0f};
constexpr int kFirstFailing = 100;
static_assert(kFirstFailing % 32 != 0);  // 32 rows: the batch with one to three threads
std::atomic<int> kernelCalls{0};
// Set: the call with row 0 first waits until row kFirstFailing is about to throw, so that
// a failure below rows not yet computed is met.
std::atomic<bool> holdRow0{false};
std::atomic<bool> failing{false};

int rowNumber(float rowIm) {
  const int row = static_cast<int>(1000.0f - rowIm);
  if (row == 0 && holdRow0) failing.wait(false);
  if (row >= kFirstFailing) {
    if (row == kFirstFailing) {
      failing = true;
      failing.notify_all();
    }
    throw FatalError("row " + std::to_string(row));
  }
  return row;
}

// Completes up to `most` rows a call, and stops before a failing row, which it throws on
// only as the first row of a call.
template <int32_t most>
int rowNumberKernel(const RowsRequest& request, std::span<int16_t> counts) {
  kernelCalls.fetch_add(1);
  const int32_t rows = std::min(request.rows, int32_t{most});
  int32_t completed = 0;
  while (completed < rows && (completed == 0 || 1000.0f - request.rowIm(completed) < kFirstFailing)) {
    std::ranges::fill(counts.subspan(static_cast<std::size_t>(completed) * kScreenWidth, kScreenWidth),
                      static_cast<int16_t>(rowNumber(request.rowIm(completed))));
    ++completed;
  }
  return completed;
}

TEST(PictureThreads, AFailingRowStopsTheThreadsAndTheTopmostFailureIsThrown) {
  const auto services = std::make_unique<ScriptedServices>();
  const NamedKernel kernels[] = {
      {"one row a call", rowNumberKernel<1>},
      {"3 rows a call at most", rowNumberKernel<3>},
  };
  for (const NamedKernel& kernel : kernels) {
    for (int threadCount : {1, 2, 7}) {
      PictureThreads threads(threadCount);
      // With row 0 held, the failure comes first, from another thread.
      for (bool hold : {false, true}) {
        if (hold && threadCount == 1) continue;
        SCOPED_TRACE(std::string(kernel.name) + ", threads " + std::to_string(threadCount) +
                     (hold ? ", row 0 held" : ""));
        const PictureCounts counts = threads.counts();
        std::ranges::fill(counts, -1);
        services->setGraphicsMode();
        services->plottedPixels = 0;
        kernelCalls = 0;
        holdRow0 = hold;
        failing = false;
        std::atomic<int> rowsDone{0};
        View view = kRowNumberView;
        std::string message;
        try {
          threads.render(*services, view, {}, 10, kernel.kernel, &rowsDone);
        } catch (const FatalError& error) {
          message = error.what();
        }
        EXPECT_EQ(message, "row 100");
        EXPECT_EQ(view.step, 1.0f);
        // Every row above the failing one is finished and plotted; each thread fails at
        // most once and computes no row after that.
        EXPECT_EQ(rowsDone.load(), kFirstFailing);
        EXPECT_EQ(services->plottedPixels, kFirstFailing * 640);
        EXPECT_EQ(services->screen.pixel(639, kFirstFailing - 1), pixelColour(kFirstFailing - 1, 10));
        EXPECT_LE(kernelCalls.load(), kFirstFailing + threadCount);
        for (int row = 0; row < kFirstFailing; ++row) {
          EXPECT_EQ(counts[static_cast<std::size_t>(row) * kScreenWidth + 639], row);
        }
        EXPECT_TRUE(std::all_of(counts.begin() + kFirstFailing * kScreenWidth, counts.end(),
                                [](int16_t count) { return count == -1; }));
      }
    }
  }
}

// c.im overflows from some row on: that row fails as in renderPicture, after the rows above.
TEST(PictureThreads, ARowWhoseImaginaryPartOverflowsFailsInItsTurn) {
  View start{0.0f, 0x1p127f, -0x1.f8p127f, 0.0f};
  View single = start;
  deriveStep(single);
  int overflowing = 0;
  while (overflowing < kScreenHeight) {
    try {
      rowImaginary(single, static_cast<int16_t>(overflowing));
    } catch (const FatalError&) {
      break;
    }
    ++overflowing;
  }
  ASSERT_GT(overflowing, 0);
  ASSERT_LT(overflowing, kScreenHeight);
  const auto expected = std::make_unique<ScriptedServices>();
  expected->setGraphicsMode();
  EXPECT_THROW(renderPicture(*expected, single, {}, 0), FatalError);
  EXPECT_EQ(expected->plottedPixels, overflowing * 640);
  const auto services = std::make_unique<ScriptedServices>();
  for (int threadCount : {1, 7}) {
    PictureThreads threads(threadCount);
    services->setGraphicsMode();
    services->plottedPixels = 0;
    std::atomic<int> rowsDone{0};
    View view = start;
    EXPECT_THROW(threads.render(*services, view, {}, 0, bestKernel(), &rowsDone), FatalError);
    EXPECT_EQ(rowsDone.load(), overflowing) << threadCount;
    EXPECT_EQ(services->plottedPixels, overflowing * 640) << threadCount;
  }
}

// The scripted backend, wrapped to end the program at one pixel, as a window closed
// during the render does.
class EndingServices final : public ForwardingServices {
 public:
  ScriptedServices scripted;
  long endAt = -1;  // the plotPixel call that ends the program

  EndingServices() : ForwardingServices(scripted) {}
  void plotPixel(int16_t x, int16_t y, int16_t colour) override {
    if (scripted.plottedPixels == endAt) throw ScreenClosed{};
    ForwardingServices::plotPixel(x, y, colour);
  }
};

// The end of the program while rows are plotted stops the threads; the rows above stand
// on the screen, and the threads, parked again, draw the next picture whole.
TEST(PictureThreads, AnEndWhilePlottingStopsTheThreads) {
  const View view = zoomedView({{100, 60, 419, 300}});
  const auto expected = std::make_unique<ScriptedServices>();
  expected->setGraphicsMode();
  View expectedView = view;
  renderPicture(*expected, expectedView, {}, 200);
  const auto services = std::make_unique<EndingServices>();
  for (int threadCount : {1, 2, 7}) {
    SCOPED_TRACE("threads " + std::to_string(threadCount));
    PictureThreads threads(threadCount);
    for (long endAt : {0L, 50L * 640 + 17}) {
      services->setGraphicsMode();
      services->scripted.plottedPixels = 0;
      services->endAt = endAt;
      View ended = view;
      EXPECT_THROW(threads.render(*services, ended, {}, 200, bestKernel()), ScreenClosed);
      EXPECT_EQ(services->scripted.plottedPixels, endAt);
      const std::span<const uint8_t> pixels = services->scripted.screen.pixels();
      const auto shown = static_cast<std::size_t>(endAt);
      EXPECT_TRUE(std::equal(pixels.begin(), pixels.begin() + shown, expected->screen.pixels().begin()));
      EXPECT_TRUE(std::all_of(pixels.begin() + shown, pixels.end(), [](uint8_t index) { return index == 0; }));
    }
    services->setGraphicsMode();
    services->endAt = -1;
    View again = view;
    threads.render(*services, again, {}, 200, bestKernel());
    EXPECT_TRUE(std::ranges::equal(services->scripted.screen.pixels(), expected->screen.pixels()));
  }
}

APFEL_FOR_EVERY_TARGET(PictureThreadsWith);

}  // namespace
}  // namespace apfel
