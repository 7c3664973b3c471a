// A picture computed on several threads into a count buffer and plotted in row order: the
// same screen and step as renderPicture, and a failing row stops the threads with the
// error a render from the top meets first.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <span>
#include <string>

#include "fractal/kernel_registry.h"
#include "fractal/renderer.h"
#include "fractal/view.h"
#include "platform/scripted/scripted_services.h"
#include "tests/unit/per_target.h"
#include "zoom/zoom_phase.h"

namespace apfel {
namespace {

using Counts = std::array<int16_t, kPicturePixels>;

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

template <std::size_t most>
int rowsAtMost(const RowsRequest& request, std::span<int16_t> counts) {
  RowsRequest rows = request;
  rows.rowsIm = request.rowsIm.first(std::min(request.rowsIm.size(), most));
  return underTest(rows, counts);
}

class RenderPictureOnThreadsWith : public PerTarget {};

TEST_P(RenderPictureOnThreadsWith, DrawsWhatRenderPictureDrawsForAnyThreadCount) {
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
  const auto counts = std::make_unique<Counts>();
  const auto expected = std::make_unique<ScriptedServices>();
  const auto actual = std::make_unique<ScriptedServices>();
  expected->setGraphicsMode();
  actual->setGraphicsMode();
  underTest = target().withCycles;
  const NamedKernel kernels[] = {
      {"all rows a call", underTest},
      {"one row a call", rowsAtMost<1>},
      {"5 rows a call at most", rowsAtMost<5>},
  };
  for (const auto& c : cases) {
    View renderedView = c.view;
    renderPicture(*expected, renderedView, c.z0, c.depth, referenceKernel);
    for (const NamedKernel& kernel : kernels) {
      for (int threads : {1, 2, 7, 1000}) {
        SCOPED_TRACE(std::string(c.name) + ", " + kernel.name + ", threads " + std::to_string(threads));
        counts->fill(-1);
        actual->screen.setGraphicsMode();  // cleared to 0
        View view = c.view;
        std::atomic<int> rowsDone{0};
        actual->plottedPixels = 0;
        renderPictureOnThreads(*actual, view, c.z0, c.depth, kernel.kernel, *counts, threads, &rowsDone);
        EXPECT_EQ(view, renderedView);
        EXPECT_EQ(rowsDone.load(), kRows);
        EXPECT_EQ(actual->plottedPixels, 640 * 480);
        EXPECT_TRUE(std::ranges::equal(actual->screen.pixels(), expected->screen.pixels()));
      }
    }
  }
}

// Rows of the view below have c.im = 1000 - row exactly. Rows from kFirstFailing on throw;
// kFirstFailing lies inside a batch.
constexpr View kRowNumberView{0.0f, 640.0f, 1000.0f, 0.0f};
constexpr int kFirstFailing = 100;
static_assert(kFirstFailing % kBatchRows != 0);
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
template <std::size_t most>
int rowNumberKernel(const RowsRequest& request, std::span<int16_t> counts) {
  kernelCalls.fetch_add(1);
  const std::size_t rows = std::min(request.rowsIm.size(), most);
  std::size_t completed = 0;
  while (completed < rows && (completed == 0 || 1000.0f - request.rowsIm[completed] < kFirstFailing)) {
    std::ranges::fill(counts.subspan(completed * kColumns, kColumns),
                      static_cast<int16_t>(rowNumber(request.rowsIm[completed])));
    ++completed;
  }
  return static_cast<int>(completed);
}

TEST(RenderPictureOnThreads, AFailingRowStopsTheThreadsAndTheTopmostFailureIsThrown) {
  const auto counts = std::make_unique<Counts>();
  const auto services = std::make_unique<ScriptedServices>();
  const NamedKernel kernels[] = {
      {"one row a call", rowNumberKernel<1>},
      {"3 rows a call at most", rowNumberKernel<3>},
  };
  for (const NamedKernel& kernel : kernels) {
    for (int threads : {1, 2, 7}) {
      // With row 0 held, the failure comes first, from another thread.
      for (bool hold : {false, true}) {
        if (hold && threads == 1) continue;
        SCOPED_TRACE(std::string(kernel.name) + ", threads " + std::to_string(threads) + (hold ? ", row 0 held" : ""));
        counts->fill(-1);
        services->setGraphicsMode();
        services->plottedPixels = 0;
        kernelCalls = 0;
        holdRow0 = hold;
        failing = false;
        std::atomic<int> rowsDone{0};
        View view = kRowNumberView;
        std::string message;
        try {
          renderPictureOnThreads(*services, view, {}, 10, kernel.kernel, *counts, threads, &rowsDone);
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
        EXPECT_LE(kernelCalls.load(), kFirstFailing + threads);
        for (int row = 0; row < kFirstFailing; ++row) {
          EXPECT_EQ((*counts)[static_cast<std::size_t>(row) * kColumns + 639], row);
        }
        EXPECT_TRUE(std::all_of(counts->begin() + kFirstFailing * kColumns, counts->end(),
                                [](int16_t count) { return count == -1; }));
      }
    }
  }
}

// c.im overflows from some row on: that row fails as in renderPicture, after the rows above.
TEST(RenderPictureOnThreads, ARowWhoseImaginaryPartOverflowsFailsInItsTurn) {
  View start{0.0f, 0x1p127f, -0x1.f8p127f, 0.0f};
  View single = start;
  deriveStep(single);
  int overflowing = 0;
  while (overflowing < kRows) {
    try {
      rowImaginary(single, static_cast<int16_t>(overflowing));
    } catch (const FatalError&) {
      break;
    }
    ++overflowing;
  }
  ASSERT_GT(overflowing, 0);
  ASSERT_LT(overflowing, kRows);
  const auto expected = std::make_unique<ScriptedServices>();
  expected->setGraphicsMode();
  EXPECT_THROW(renderPicture(*expected, single, {}, 0), FatalError);
  EXPECT_EQ(expected->plottedPixels, overflowing * 640);
  const auto counts = std::make_unique<Counts>();
  const auto services = std::make_unique<ScriptedServices>();
  for (int threads : {1, 7}) {
    services->setGraphicsMode();
    services->plottedPixels = 0;
    std::atomic<int> rowsDone{0};
    View view = start;
    EXPECT_THROW(renderPictureOnThreads(*services, view, {}, 0, bestKernel(), *counts, threads, &rowsDone), FatalError);
    EXPECT_EQ(rowsDone.load(), overflowing) << threads;
    EXPECT_EQ(services->plottedPixels, overflowing * 640) << threads;
  }
}

APFEL_FOR_EVERY_TARGET(RenderPictureOnThreadsWith);

}  // namespace
}  // namespace apfel
