// The fast kernels of every instruction set against the reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <span>
#include <string_view>
#include <vector>

#include "fractal/complex.h"
#include "fractal/exact_round.h"
#include "fractal/kernel.h"
#include "fractal/kernel_registry.h"
#include "fractal/lane_engine.h"
#include "fractal/renderer.h"
#include "fractal/view.h"
#include "platform/services.h"
#include "tests/unit/per_target.h"

namespace apfel {
namespace {

constexpr View kFirstView{-0x1.666666p+1f, 0x1.666666p+1f, 0x1.0cccccp+1f, 0};

struct Scene {
  std::string name;
  View view;  // step is derived
  Complex z0;
  int16_t depth;
  int rowStep;  // every rowStep-th row, from the first
};

// A picture of the view's columns (the view's step as given) and of rows with these c.im.
Picture pictureOf(const View& view, const Complex& z0, int16_t depth, int32_t columns, std::vector<float> rowsIm) {
  Picture picture;
  picture.view = view;
  picture.z0 = z0;
  picture.depth = depth;
  picture.rowsIm = std::move(rowsIm);
  for (int32_t column = 0; column < columns; ++column) picture.columnsRe.push_back(columnReal(view, column));
  picture.rows = picture.failingRow = static_cast<int32_t>(picture.rowsIm.size());
  return picture;
}

// Every row of the picture, up to `batch` rows per kernel call.
std::vector<int16_t> render(Kernel kernel, const Picture& picture, int batch = 1) {
  const auto width = static_cast<std::size_t>(picture.columns());
  std::vector<int16_t> counts(static_cast<std::size_t>(picture.rows) * width);
  for (int r = 0; r < picture.rows;) {
    const int done = kernel({picture, r, std::min(batch, picture.rows - r)}, std::span(counts).subspan(r * width));
    if (done < 1) {
      ADD_FAILURE() << "no row done";
      break;
    }
    r += done;
  }
  return counts;
}

// The scene's rows, up to `batch` rows per kernel call.
std::vector<int16_t> render(Kernel kernel, const Scene& scene, int batch = 1) {
  View view = scene.view;
  deriveStep(view);
  std::vector<float> rowsIm;
  for (int r = 0; r < kScreenHeight; r += scene.rowStep) rowsIm.push_back(rowImaginary(view, r));
  return render(kernel, pictureOf(view, scene.z0, scene.depth, kScreenWidth, rowsIm), batch);
}

// The number of differing counts, and a description of the first.
std::string mismatches(const std::vector<int16_t>& counts, const std::vector<int16_t>& expected, int rowStep) {
  if (counts.size() != expected.size()) return "different sizes";
  std::size_t count = 0;
  std::size_t first = 0;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    if (counts[i] != expected[i] && count++ == 0) first = i;
  }
  if (count == 0) return "";
  return std::to_string(count) + " differ, first at row " +
         std::to_string(first / kScreenWidth * static_cast<std::size_t>(rowStep)) + " column " +
         std::to_string(first % kScreenWidth) + ": " + std::to_string(counts[first]) +
         " != " + std::to_string(expected[first]);
}

// The first window for z0, as the program derives it.
View firstWindow(const Complex& z0) {
  Complex t;
  complexMul(z0, z0, t);
  return firstView(t);
}

// A window of the given width whose top-left corner is (left, top).
View window(float left, float top, float width) { return {left, left + width, top, 0}; }

struct NamedKernel {
  std::string name;
  Kernel kernel;
};

// The kernels of the target, with and without cycle detection.
std::vector<NamedKernel> kernelsOf(const TargetKernels& target) {
  std::vector<NamedKernel> list;
  for (const KernelInfo& kernel : kernelsOfTarget(target)) list.push_back({kernel.name, kernel.kernel});
  return list;
}

class FastKernels : public PerTarget {};

std::vector<Scene> scenes() {
  std::vector<Scene> list = {
      {"first view, depth 50, whole", kFirstView, {}, 50, 1},
      {"first view, depth 1000", kFirstView, {}, 1000, 12},
      {"first view, depth 1", kFirstView, {}, 1, 40},
      {"first view, depth 0", kFirstView, {}, 0, 40},
      {"first view, depth -5", kFirstView, {}, -5, 40},
      {"first view, depth 2", kFirstView, {}, 2, 40},
      {"first view, depth 17", kFirstView, {}, 17, 7},
      {"z0 = 0.5 - 0.4i", firstWindow({0.5f, -0.4f}), {0.5f, -0.4f}, 300, 6},
      {"z0 = (2, 0) escapes at once", firstWindow({2.0f, 0.0f}), {2.0f, 0.0f}, 100, 40},
      {"z0 = (-1.25, 0.75)", firstWindow({-1.25f, 0.75f}), {-1.25f, 0.75f}, 200, 20},
      // Boundary detail, at a depth where orbits settle on long cycles.
      {"boundary zoom", window(-0.76f, 0.14125f, 0.03f), {}, 2000, 40},
      // c below binary32 resolution: few distinct points, orbits through tiny values
      // whose squares land on binary32 midpoints.
      {"deep zoom", window(-0.743648887f, 0.131829654f, 1e-5f), {}, 1500, 30},
      // Points whose orbits reach the binary32 subnormal range.
      {"around the origin, 2^-64 wide", window(-0x1p-65f, 0x1.8p-66f, 0x1p-64f), {}, 300, 40},
      {"real axis crossing, 2^-30 wide", window(-1.5f, 0x1p-33f, 0x1p-30f), {}, 400, 40},
      {"imaginary axis crossing", window(-0x1p-28f, 0.6f, 0x1p-20f), {}, 400, 40},
      // Inside the main cardioid: every orbit settles, none escapes.
      {"inside the set", window(-0.3f, 0.2f, 0.1f), {}, 2000, 120},
  };
  // A zoom sequence into one point, each window a quarter of the last, down to step = 0.
  float width = 4.0f;
  for (int k = 0; width > 0; ++k, width /= 4) {
    const float left = -0.10109636f - width / 2;
    const float top = 0.95628651f + width * 0.375f;
    View view = window(left, top, width);
    deriveStep(view);
    list.push_back({"zoom " + std::to_string(k), window(left, top, width), {}, 250, 120});
    if (view.step == 0) break;
  }
  return list;
}

TEST_P(FastKernels, GiveTheReferenceCountForEveryPixel) {
  const std::vector<Scene> all = scenes();
  ASSERT_GT(all.size(), 20u);
  View last = all.back().view;
  deriveStep(last);
  ASSERT_EQ(last.step, 0.0f) << "the zoom sequence reaches step = 0";
  for (const Scene& scene : all) {
    const std::vector<int16_t> expected = render(referenceKernel, scene);
    for (const NamedKernel& kernel : kernelsOf(target())) {
      EXPECT_EQ(mismatches(render(kernel.kernel, scene), expected, scene.rowStep), "")
          << kernel.name << ", " << scene.name;
      // Several rows of the picture sharing the lanes.
      EXPECT_EQ(mismatches(render(kernel.kernel, scene, 7), expected, scene.rowStep), "")
          << kernel.name << " rows, " << scene.name;
    }
  }
}

// A block that marks a third of its lanes inexact and spoils their results: the engine has
// to recompute exactly those lanes from the block's start. It runs the block of the target
// under test first, and keeps the saved values of the lanes it marks, as a block does.
BlockFunction spoiledBlock = nullptr;
int spoiledLanes = 0;

uint64_t spoilingBlock(LaneBlock& block) {
  const LaneBlock before = block;
  uint64_t attention = spoiledBlock(block);
  const uint64_t spoiled = (uint64_t{0x924924924924} << (static_cast<uint32_t>(block.iter[0]) % 3)) &
                           ((uint64_t{1} << (4 * block.quads)) - 1);
  for (int lane = 0; lane < 4 * block.quads; ++lane) {
    if ((spoiled >> lane & 1) == 0) continue;
    block.zr[lane] = 1.5f;
    block.zi[lane] = -0.25f;
    block.savedRe[lane] = before.savedRe[lane];
    block.savedIm[lane] = before.savedIm[lane];
    block.refreshAt[lane] = before.refreshAt[lane];
    block.refreshBlocks[lane] = before.refreshBlocks[lane];
    block.iter[lane] -= block.passed[lane] - 3;
    block.passed[lane] = 3;
  }
  block.inexact |= spoiled;
  return attention | block.inexact;
}

template <bool detectCycles>
int spoilingKernel(const RowsRequest& request, std::span<int16_t> counts) {
  return laneRows(request, counts, spoilingBlock, spoiledLanes, detectCycles);
}

class LaneEngine : public PerTarget {};

TEST_P(LaneEngine, RecomputesTheLanesABlockMarksInexact) {
  spoiledBlock = target().block;
  spoiledLanes = target().lanes;
  for (const Scene& scene : {Scene{"first view", kFirstView, {}, 300, 24},
                             Scene{"z0 = 0.5 - 0.4i", firstWindow({0.5f, -0.4f}), {0.5f, -0.4f}, 200, 24}}) {
    const std::vector<int16_t> expected = render(referenceKernel, scene);
    EXPECT_EQ(render(spoilingKernel<true>, scene, 5), expected) << scene.name;
    EXPECT_EQ(render(spoilingKernel<false>, scene, 5), expected) << scene.name;
  }
}

// Synthetic blocks for the cycle rule: every lane ends each block on its saved value changed
// in the part given (or in neither), and fails its test at iteration 90.
enum class Changed { re, im, neither };

constexpr int32_t kFailsAt = 90;

template <Changed changed>
uint64_t nearRepeatBlock(LaneBlock& block) {
  for (int lane = 0; lane < 4 * block.quads; ++lane) {
    block.startRe[lane] = block.zr[lane];
    block.startIm[lane] = block.zi[lane];
    block.passed[lane] = std::min(block.steps, kFailsAt - block.iter[lane]);
    block.iter[lane] += block.passed[lane];
    block.zr[lane] = block.savedRe[lane] + (changed == Changed::re ? 0.5f : 0.0f);
    block.zi[lane] = block.savedIm[lane] + (changed == Changed::im ? 0.5f : 0.0f);
  }
  block.inexact = 0;
  return (uint64_t{1} << (4 * block.quads)) - 1;
}

TEST(LaneEngineCycles, SettleOnlyOrbitsThatRepeatBitForBit) {
  // Points close to 0, whose orbits pass the two warm-up steps.
  const Picture picture = pictureOf({-0x1p-20f, 0, 0, 0x1p-30f}, {0, 0}, 1000, kScreenWidth, {0x1p-21f});
  const RowsRequest request{picture};
  std::array<int16_t, kScreenWidth> counts{};
  laneRows(request, counts, nearRepeatBlock<Changed::re>, LaneBlock::kMaxLanes, true);
  EXPECT_EQ(std::count(counts.begin(), counts.end(), kFailsAt), kScreenWidth);
  laneRows(request, counts, nearRepeatBlock<Changed::im>, LaneBlock::kMaxLanes, true);
  EXPECT_EQ(std::count(counts.begin(), counts.end(), kFailsAt), kScreenWidth);
  laneRows(request, counts, nearRepeatBlock<Changed::neither>, LaneBlock::kMaxLanes, true);
  EXPECT_EQ(std::count(counts.begin(), counts.end(), 1000), kScreenWidth);
}

// A kernel stops before a row that could overflow and computes that row alone (raising the
// overflow there, as row by row).
void checkStopsBeforeARowComputedApart(const NamedKernel& kernel, bool oneRowACall) {
  View view = kFirstView;
  deriveStep(view);
  std::vector<float> rowsIm, withOverflow;
  for (int16_t r = 100; r < 104; ++r) {
    rowsIm.push_back(rowImaginary(view, r));
    withOverflow.push_back(r == 102 ? 0x1p70f : rowsIm.back());  // |z1|^2 = 2^140
  }
  const Picture plain = pictureOf(view, {}, 200, kScreenWidth, rowsIm);
  const Picture overflowing = pictureOf(view, {}, 200, kScreenWidth, withOverflow);
  const auto rows = [&](const std::vector<float>& list, int first) {
    return RowsRequest{&list == &rowsIm ? plain : overflowing, first, 4 - first};
  };
  std::vector<int16_t> counts(4 * kScreenWidth);
  EXPECT_EQ(kernel.kernel(rows(rowsIm, 0), counts), oneRowACall ? 1 : 4) << kernel.name;
  EXPECT_EQ(kernel.kernel(rows(withOverflow, 0), counts), oneRowACall ? 1 : 2) << kernel.name;
  EXPECT_EQ(kernel.kernel(rows(withOverflow, 1), counts), 1) << kernel.name;
  EXPECT_THROW(kernel.kernel(rows(withOverflow, 2), counts), FatalError) << kernel.name;
}

TEST(ReferenceKernel, ComputesOneRowACall) { checkStopsBeforeARowComputedApart({"reference", referenceKernel}, true); }

TEST_P(FastKernels, StopBeforeARowComputedApart) {
  for (const NamedKernel& kernel : kernelsOf(target())) checkStopsBeforeARowComputedApart(kernel, false);
}

// Rows wider than the screen (an exported picture's), where c.re = column * step + xMin
// needs more than 16 bits of column: every kernel against the reference, several rows a
// call, with an odd width and the widest.
TEST_P(FastKernels, ComputeRowsOfAnyWidth) {
  const struct {
    const char* name;
    View view;
    int16_t depth;
    int32_t columns;
  } cases[] = {
      {"boundary, 16 times wide", window(-0.76f, 0.14125f, 0.03f), 300, kMaxColumns},
      {"first view, 1001 columns", kFirstView, 100, 1001},
  };
  for (const auto& c : cases) {
    View view = c.view;
    view.step = (c.view.xMax - c.view.xMin) / static_cast<float>(c.columns);
    const Picture picture =
        pictureOf(view, {}, c.depth, c.columns, {c.view.yMax, c.view.yMax - 0.004f, c.view.yMax - 0.008f});
    const std::vector<int16_t> expected = render(referenceKernel, picture);
    // The last column's point, from the product without a 16-bit column.
    const Complex last{storeRounded(roundedSum(static_cast<double>(c.columns - 1) * view.step, view.xMin)),
                       picture.rowsIm[0]};
    EXPECT_EQ(expected[static_cast<std::size_t>(c.columns) - 1], escapeCount({}, last, c.depth)) << c.name;
    for (const NamedKernel& kernel : kernelsOf(target())) {
      EXPECT_EQ(render(kernel.kernel, picture, 3), expected) << kernel.name << ", " << c.name;
    }
  }
}

TEST_P(FastKernels, OverflowAtTheFirstPixelLikeTheReference) {
  const Complex z0{1.8477591e19f, 7.6536686e18f};
  for (const int16_t depth : {int16_t{5}, int16_t{0}, int16_t{-1}}) {
    Picture picture;
    preparePicture(picture, firstWindow(z0), z0, depth);
    ASSERT_EQ(picture.failingRow, kScreenHeight);
    for (const NamedKernel& kernel : kernelsOf(target())) {
      std::array<int16_t, kScreenWidth> row{};
      try {
        kernel.kernel({picture}, row);
        ADD_FAILURE() << kernel.name << " did not overflow at depth " << depth;
      } catch (const FatalError& error) {
        EXPECT_STREQ(error.what(), "Overflow") << kernel.name;
      }
    }
  }
}

TEST(KernelRegistry, ListsTheReferenceFirstThenEveryTargetWithAndWithoutCycles) {
  const auto compiled = compiledKernels();
  const auto targets = compiledTargets();
  ASSERT_EQ(compiled.size(), 1 + 2 * targets.size());
  EXPECT_STREQ(compiled[0].name, "reference");
  EXPECT_EQ(compiled[0].kernel, &referenceKernel);
  // From the portable target up to the best one.
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const TargetKernels& target = targets[targets.size() - 1 - i];
    const KernelInfo& plain = compiled[1 + 2 * i];
    const KernelInfo& nocycle = compiled[2 + 2 * i];
    EXPECT_STREQ(plain.name, targetName(target.target));
    EXPECT_EQ(std::string(nocycle.name), std::string(plain.name) + "-nocycle");
    EXPECT_EQ(plain.kernel, target.withCycles);
    EXPECT_EQ(nocycle.kernel, target.withoutCycles);
    EXPECT_TRUE(plain.detectsCycles);
    EXPECT_FALSE(nocycle.detectsCycles);
    const bool runs = (supportedTargets() & target.target) != 0;
    EXPECT_EQ(plain.lacking == nullptr, runs) << plain.name;
    EXPECT_EQ(findKernel(plain.name) != nullptr, runs) << plain.name;
    if (runs) {
      EXPECT_EQ(findKernel(nocycle.name)->kernel, target.withoutCycles) << nocycle.name;
    }
  }
  // The last runs wherever the build does: the portable target, or the one target of a build
  // compiled for that alone (the web page's).
  EXPECT_STREQ(targetNeeds(targets.back().target), "nothing beyond the baseline");
  // "auto" is the best target the processor runs, with cycle detection.
  const auto runnable = std::find_if(targets.begin(), targets.end(),
                                     [](const TargetKernels& t) { return (supportedTargets() & t.target) != 0; });
  ASSERT_NE(runnable, targets.end());
  ASSERT_NE(findKernel("auto"), nullptr);
  EXPECT_EQ(findKernel("auto")->kernel, runnable->withCycles);
  EXPECT_EQ(bestKernel(), runnable->withCycles);
  EXPECT_EQ(findKernel("reference")->kernel, &referenceKernel);
  EXPECT_EQ(findKernel("no such kernel"), nullptr);
  EXPECT_EQ(findKernel(""), nullptr);
}

// On a processor with only the last target (the portable one), every other kernel is
// listed with what the processor lacks.
TEST(KernelRegistry, NamesWhatAProcessorLacks) {
  const auto targets = compiledTargets();
  const std::vector<KernelInfo> kernels = kernelsFor(targets.back().target);
  ASSERT_EQ(kernels.size(), 1 + 2 * targets.size());
  const std::string last = targetName(targets.back().target);
  for (const KernelInfo& kernel : kernels) {
    const std::string name = kernel.name;
    const bool runs = name == "reference" || name == last || name == last + "-nocycle";
    EXPECT_EQ(kernel.lacking == nullptr, runs) << name;
  }
  for (const TargetKernels& target : targets) {
    if (std::string_view(targetName(target.target)) == "avx512") {
      EXPECT_STREQ(kernelsFor(0)[kernels.size() - 2].lacking, "AVX-512 (F, VL, DQ, BW)");
    }
  }
}

APFEL_FOR_EVERY_TARGET(FastKernels);
APFEL_FOR_EVERY_TARGET(LaneEngine);

}  // namespace
}  // namespace apfel
