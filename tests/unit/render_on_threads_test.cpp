// A picture computed on several threads into a count buffer and plotted in row order: the
// same screen and step as renderPicture, and a failing row stops the threads with the
// error a render from the top meets first.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <string>

#include "app/program.h"
#include "fractal/kernel_registry.h"
#include "fractal/renderer.h"
#include "platform/scripted/scripted_services.h"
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

TEST(RenderPictureOnThreads, DrawsWhatRenderPictureDrawsForAnyThreadCount) {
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
  for (const auto& c : cases) {
    View renderedView = c.view;
    renderPicture(*expected, renderedView, c.z0, c.depth, referenceRow);
    for (int threads : {1, 2, 7, 1000}) {
      SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
      counts->fill(-1);
      actual->screen.setGraphicsMode();  // cleared to 0
      View view = c.view;
      std::atomic<int> rowsDone{0};
      actual->plottedPixels = 0;
      renderPictureOnThreads(*actual, view, c.z0, c.depth, bestKernel(), *counts, threads, &rowsDone);
      EXPECT_EQ(view, renderedView);
      EXPECT_EQ(rowsDone.load(), kRows);
      EXPECT_EQ(actual->plottedPixels, 640 * 480);
      EXPECT_TRUE(std::ranges::equal(actual->screen.pixels(), expected->screen.pixels()));
    }
  }
}

// Rows of the view below have c.im = 1000 - row exactly. Rows from kFirstFailing on throw.
constexpr View kRowNumberView{0.0f, 640.0f, 1000.0f, 0.0f};
constexpr int kFirstFailing = 100;
std::atomic<int> kernelCalls{0};

void rowNumberKernel(const RowRequest& request, RowCounts counts) {
  kernelCalls.fetch_add(1);
  const int row = static_cast<int>(1000.0f - request.cIm);
  if (row >= kFirstFailing) throw FatalError("row " + std::to_string(row));
  std::ranges::fill(counts, static_cast<int16_t>(row));
}

TEST(RenderPictureOnThreads, AFailingRowStopsTheThreadsAndTheTopmostFailureIsThrown) {
  const auto counts = std::make_unique<Counts>();
  const auto services = std::make_unique<ScriptedServices>();
  for (int threads : {1, 2, 7}) {
    SCOPED_TRACE(threads);
    counts->fill(-1);
    services->setGraphicsMode();
    services->plottedPixels = 0;
    kernelCalls = 0;
    std::atomic<int> rowsDone{0};
    View view = kRowNumberView;
    std::string message;
    try {
      renderPictureOnThreads(*services, view, {}, 10, rowNumberKernel, *counts, threads, &rowsDone);
    } catch (const FatalError& error) {
      message = error.what();
    }
    EXPECT_EQ(message, "row 100");
    EXPECT_EQ(view.step, 1.0f);
    // Every row above the failing one is finished and plotted; each thread fails at most
    // once and takes no row after that.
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

}  // namespace
}  // namespace apfel
