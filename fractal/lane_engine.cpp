#include "fractal/lane_engine.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <span>

#include "fractal/exact_round.h"
#include "fractal/lane_feed.h"

namespace apfel {
namespace {

constexpr int kMaxLanes = LaneBlock::kMaxLanes;
constexpr int kSteps = LaneBlock::kSteps;

// Bounds under which nothing in a row can overflow: |z0|^2 stays below 2^125, every c
// below 2^61, and an orbit that passes a test is below 2 in modulus, so the next z and
// its squared modulus stay far inside the binary32 range.
constexpr float kZ0Limit = 0x1p62f;
constexpr float kPointLimit = 0x1p60f;
constexpr float kStepLimit = 0x1p50f;

// When both parts of c are at least this large, every z of the orbit has parts that are 0
// or at least 2^-49 (a binary32 sum with such an operand is a multiple of 2^-49), so
// zr^2 - zi^2 is 0 or far above the binary32 subnormal range.
constexpr float kSafePart = 0x1p-25f;

// Written so that a NaN counts as unsafe as well.
bool within(float x, float limit) { return std::fabs(x) <= limit; }

bool pictureIsSafe(const Picture& picture) {
  return within(picture.z0.re, kZ0Limit) && within(picture.z0.im, kZ0Limit) &&
         within(picture.view.xMin, kPointLimit) && within(picture.view.step, kStepLimit);
}

bool rowIsSafe(float cIm) { return within(cIm, kPointLimit); }

bool sameBits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

// The value an orbit is compared with after every step, if any.
struct Saved {
  float re, im;
};

// Up to `steps` exact steps on one lane; returns how many tests passed before the first
// failing one, where it stops. With a saved value it also stops, setting cycled, after a
// step that arrives on it.
// One pixel's orbit on one lane: z and the point c.
struct Orbit {
  float zr, zi, cr, ci;
};

int exactSteps(Orbit& orbit, int steps, const Saved* saved = nullptr, bool* cycled = nullptr) {
  float& zr = orbit.zr;
  float& zi = orbit.zi;
  const float cr = orbit.cr;
  const float ci = orbit.ci;
  for (int k = 0; k < steps; ++k) {
    if (!belowFour(zr, zi)) return k;
    const float tr = squareReal(zr, zi);
    const float ti = squareImaginary(zr, zi);
    zr = tr + cr;  // a sum of two binary32 values, rounded once
    zi = ti + ci;
    if (saved != nullptr && sameBits(zr, saved->re) && sameBits(zi, saved->im)) {
      *cycled = true;
      return k + 1;
    }
  }
  return steps;
}

// Steps done in scalar code before a pixel takes a lane: most pixels of a wide view
// escape within them, and a lane's block would spend a whole block on each.
constexpr int kWarmUpSteps = 2;

// Whether the blocks compare each step with the saved values: a block that does costs
// about kCheckCost of a block that does not, and pays where orbits that cycle are settled
// early. What the checking blocks of the run saw decides: the lane-steps they spared
// (depth - iter for each orbit found cycling) against kCheckCost of the lane-steps they ran,
// both fading by kFading a block, so that the picture's regions decide as the run passes
// them. While checking does not pay, one block in kProbeBlocks checks all the same, so that
// orbits that cycle are still found and the run turns back once they are many. Which
// blocks check changes no count: an orbit that repeats never escapes.
class CycleCheck {
 public:
  static constexpr double kCheckCost = 0.25;
  static constexpr double kFading = 0.995;
  static constexpr int kProbeBlocks = 16;

  bool nextBlockChecks() {
    ++blocks_;
    return spared_ > kCheckCost * checked_ || blocks_ % kProbeBlocks == 0;
  }

  void blockRan(bool checked, int laneSteps) {
    spared_ *= kFading;
    checked_ *= kFading;
    if (checked) checked_ += laneSteps;
  }

  void cycleFound(int32_t stepsSpared) { spared_ += stepsSpared; }

 private:
  double spared_ = 0;
  double checked_ = 0;
  int blocks_ = -1;
};

// The pixels of the rows of a request, in lanes; counts of row i go to
// counts[i * columns + column].
class RowRun final : public LaneFeed<RowRun, kMaxLanes> {
 public:
  RowRun(const RowsRequest& rows, std::span<int16_t> counts, BlockFunction block, int lanes, bool detectCycles)
      : LaneFeed(rows, counts), blockFn_(block), lanes_(lanes), picture_(rows.picture), detectCycles_(detectCycles) {
    block_.depth = picture_.depth;
  }

  void run() {
    // The first test is the same for every pixel: it decides alone when the limit is at
    // most 1 or z0 already escapes.
    const float e0 = absSquared(picture_.z0);
    if (!(picture_.depth > 0 && e0 < 4.0f)) return fill(0);
    if (picture_.depth == 1) return fill(1);
    complexMul(picture_.z0, picture_.z0, z0Squared_);

    fillLanes(lanes_);
    while (inUse_ > 0) {
      block_.quads = (inUse_ + 3) / 4;
      block_.steps = block_.quads <= LaneBlock::kTailQuads ? LaneBlock::kTailSteps : kSteps;
      block_.subnormalRisk = risky_ != 0;
      block_.detectCycles = detectCycles_ && cycleCheck_.nextBlockChecks() ? 1 : 0;
      uint64_t attention = blockFn_(block_) & ((uint64_t{1} << inUse_) - 1);
      if (detectCycles_) cycleCheck_.blockRan(block_.detectCycles != 0, inUse_ * block_.steps);
      // From the highest lane down, so that a lane moved into a freed place has been
      // attended to already.
      while (attention != 0) {
        const int lane = 63 - std::countl_zero(attention);
        attention &= ~(uint64_t{1} << lane);
        attend(lane);
      }
    }
  }

  // The lane hooks of the feed.

  // Gives the lane the next pixel that does not finish within the warm-up; false when
  // none is left. Every pixel starts after its first step, which only depends on z0 and c.
  bool startLane(int lane) {
    const int32_t depth = picture_.depth;
    Pixel next{};
    while (nextPixel(next)) {
      const int pixel = next.index;
      const float cr = next.cr;
      const float ci = next.ci;
      Orbit orbit{z0Squared_.re + cr, z0Squared_.im + ci, cr, ci};
      const int32_t wanted = depth - 1 < kWarmUpSteps ? depth - 1 : kWarmUpSteps;
      const int32_t iter = 1 + exactSteps(orbit, wanted);
      const float zr = orbit.zr;
      const float zi = orbit.zi;
      if (iter < 1 + wanted) {
        store(pixel, iter);
        continue;
      }
      if (iter >= depth) {
        store(pixel, depth);
        continue;
      }
      pixelOf_[static_cast<std::size_t>(lane)] = pixel;
      const uint64_t bit = uint64_t{1} << lane;
      if (!(std::fabs(ci) >= kSafePart) || !(std::fabs(cr) >= kSafePart)) {
        risky_ |= bit;
      } else {
        risky_ &= ~bit;
      }
      block_.cr[lane] = cr;
      block_.ci[lane] = ci;
      block_.zr[lane] = zr;
      block_.zi[lane] = zi;
      block_.iter[lane] = iter;
      block_.savedRe[lane] = zr;
      block_.savedIm[lane] = zi;
      block_.refreshAt[lane] = iter + kSteps;
      block_.refreshBlocks[lane] = 1;
      return true;
    }
    return false;
  }

  // Lane `to` takes over the orbit of lane `from`.
  void moveLane(int from, int to) {
    risky_ = (risky_ & ~(uint64_t{1} << to)) | ((risky_ >> from & 1) << to);
    block_.cr[to] = block_.cr[from];
    block_.ci[to] = block_.ci[from];
    block_.zr[to] = block_.zr[from];
    block_.zi[to] = block_.zi[from];
    block_.iter[to] = block_.iter[from];
    block_.savedRe[to] = block_.savedRe[from];
    block_.savedIm[to] = block_.savedIm[from];
    block_.refreshAt[to] = block_.refreshAt[from];
    block_.refreshBlocks[to] = block_.refreshBlocks[from];
  }

  // An idle lane fails every test at once.
  void idle(int lane) {
    risky_ &= ~(uint64_t{1} << lane);
    block_.zr[lane] = std::numeric_limits<float>::quiet_NaN();
    block_.zi[lane] = std::numeric_limits<float>::quiet_NaN();
    block_.cr[lane] = 0.0f;
    block_.ci[lane] = 0.0f;
    block_.iter[lane] = 0;
  }

 private:
  void attend(int lane) {
    int32_t passed = block_.passed[lane];
    bool cycled = (block_.cycled >> lane & 1) != 0;
    if ((block_.inexact >> lane & 1) != 0) {
      Orbit orbit{block_.startRe[lane], block_.startIm[lane], block_.cr[lane], block_.ci[lane]};
      const Saved saved{block_.savedRe[lane], block_.savedIm[lane]};
      cycled = false;
      const int32_t exact =
          exactSteps(orbit, block_.steps, block_.detectCycles != 0 ? &saved : nullptr, &cycled);
      block_.iter[lane] += exact - passed;
      block_.zr[lane] = orbit.zr;
      block_.zi[lane] = orbit.zi;
      passed = exact;
    }
    const int32_t iter = block_.iter[lane];
    const int32_t depth = picture_.depth;
    // An orbit that arrived on its saved value after a passed test repeats for ever.
    if (cycled) return finishCycling(lane, iter);
    if (passed < block_.steps) return finish(lane, iter < depth ? iter : depth);
    if (iter >= depth) return finish(lane, depth);
    if (!detectCycles_) return;
    // Blocks may leave the comparison with the saved value to their end (any block: the
    // lane passed every test since it saved the value).
    if (sameBits(block_.zr[lane], block_.savedRe[lane]) && sameBits(block_.zi[lane], block_.savedIm[lane])) {
      return finishCycling(lane, iter);
    }
  }

  void finishCycling(int lane, int32_t iter) {
    if (iter < picture_.depth) cycleCheck_.cycleFound(picture_.depth - iter);
    finish(lane, picture_.depth);
  }

  BlockFunction blockFn_;
  const int lanes_;  // the block's lanes
  const Picture& picture_;
  LaneBlock block_{};
  Complex z0Squared_;
  uint64_t risky_ = 0;
  const bool detectCycles_;
  CycleCheck cycleCheck_;
};

}  // namespace

int laneRows(const RowsRequest& request, std::span<int16_t> counts, BlockFunction block, int lanes,
             bool detectCycles) {
  if (!pictureIsSafe(request.picture) || !rowIsSafe(request.rowIm(0))) return referenceKernel(request, counts);
  int32_t together = 1;
  while (together < request.rows && rowIsSafe(request.rowIm(together))) ++together;
  const RowsRequest rows{request.picture, request.firstRow, together};
  RowRun(rows, counts, block, lanes, detectCycles).run();
  return together;
}

}  // namespace apfel
