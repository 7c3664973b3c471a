#include "fractal/lane_engine.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <limits>

#include "fractal/exact_round.h"

namespace apfel {
namespace {

constexpr int kLanes = LaneBlock::kLanes;
constexpr int kSteps = LaneBlock::kSteps;

// Bounds under which nothing in a row can overflow: |z0|^2 stays below 2^125, every c
// below 2^61, and an orbit that passes a test is below 2 in modulus, so the next z and
// its squared modulus stay far inside the binary32 range.
constexpr float kZ0Limit = 0x1p62f;
constexpr float kPointLimit = 0x1p60f;
constexpr float kStepLimit = 0x1p50f;

bool rowIsSafe(const RowRequest& request) {
  // Written as !(x <= limit) so that a NaN counts as unsafe as well.
  const auto within = [](float x, float limit) { return std::fabs(x) <= limit; };
  return within(request.z0.re, kZ0Limit) && within(request.z0.im, kZ0Limit) &&
         within(request.xMin, kPointLimit) && within(request.cIm, kPointLimit) &&
         within(request.step, kStepLimit);
}

// Up to `steps` exact steps on one lane; returns how many tests passed before the first
// failing one, where it stops.
int exactSteps(float& zr, float& zi, float cr, float ci, int steps) {
  for (int k = 0; k < steps; ++k) {
    if (!belowFour(zr, zi)) return k;
    const float tr = squareReal(zr, zi);
    const float ti = squareImaginary(zr, zi);
    zr = tr + cr;  // a sum of two binary32 values, rounded once
    zi = ti + ci;
  }
  return steps;
}

bool sameBits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

// Per-lane bookkeeping of the engine; the block only sees z and c.
struct LaneTrack {
  int column = -1;  // -1: idle
  int32_t iter = 0;
  uint32_t blocks = 0;  // blocks completed since the pixel started
  float savedRe = 0.0f;
  float savedIm = 0.0f;
  float startRe = 0.0f;  // z at the start of the current block
  float startIm = 0.0f;
};

class RowRun {
 public:
  RowRun(const RowRequest& request, RowCounts counts, BlockFunction block, bool detectCycles)
      : request_(request), counts_(counts), blockFn_(block), detectCycles_(detectCycles) {}

  void run() {
    for (int column = 0; column < kColumns; ++column) {
      pointRe_[static_cast<std::size_t>(column)] =
          storeRounded(static_cast<long double>(column) * request_.step + request_.xMin);
    }
    // The first test is the same for every pixel: it decides alone when the limit is at
    // most 1 or z0 already escapes.
    const float e0 = absSquared(request_.z0);
    if (!(request_.depth > 0 && e0 < 4.0f)) return fill(0);
    if (request_.depth == 1) return fill(1);
    complexMul(request_.z0, request_.z0, z0Squared_);

    for (int lane = 0; lane < kLanes; ++lane) startNextPixel(lane);
    while (active_ > 0) {
      for (int lane = 0; lane < kLanes; ++lane) {
        lanes_[lane].startRe = block_.zr[lane];
        lanes_[lane].startIm = block_.zi[lane];
      }
      blockFn_(block_);
      for (int lane = 0; lane < kLanes; ++lane) {
        if (lanes_[lane].column >= 0) finishBlock(lane);
      }
    }
  }

 private:
  void fill(int16_t count) {
    for (auto& c : counts_) c = count;
  }

  // Every pixel starts after its first step, which only depends on z0 and c.
  void startNextPixel(int lane) {
    LaneTrack& track = lanes_[lane];
    if (nextColumn_ >= kColumns) {
      if (track.column >= 0) --active_;
      track.column = -1;
      // A NaN fails every test and raises no flag.
      block_.zr[lane] = std::numeric_limits<float>::quiet_NaN();
      block_.zi[lane] = std::numeric_limits<float>::quiet_NaN();
      block_.cr[lane] = 0.0f;
      block_.ci[lane] = 0.0f;
      return;
    }
    if (track.column < 0) ++active_;
    const int column = nextColumn_++;
    const float cr = pointRe_[static_cast<std::size_t>(column)];
    track.column = column;
    track.iter = 1;
    track.blocks = 0;
    block_.cr[lane] = cr;
    block_.ci[lane] = request_.cIm;
    block_.zr[lane] = z0Squared_.re + cr;
    block_.zi[lane] = z0Squared_.im + request_.cIm;
    track.savedRe = block_.zr[lane];
    track.savedIm = block_.zi[lane];
  }

  void finish(int lane, int32_t count) {
    counts_[static_cast<std::size_t>(lanes_[lane].column)] = static_cast<int16_t>(count);
    startNextPixel(lane);
  }

  void finishBlock(int lane) {
    LaneTrack& track = lanes_[lane];
    int32_t passed = block_.passed[lane];
    if (block_.inexact[lane] != 0) {
      float zr = track.startRe;
      float zi = track.startIm;
      passed = exactSteps(zr, zi, block_.cr[lane], block_.ci[lane], kSteps);
      block_.zr[lane] = zr;
      block_.zi[lane] = zi;
    }
    track.iter += passed;
    const int32_t depth = request_.depth;
    if (passed < kSteps) return finish(lane, track.iter < depth ? track.iter : depth);
    if (track.iter >= depth) return finish(lane, depth);
    if (!detectCycles_) return;
    // z has passed every test so far; meeting an earlier value again means the orbit
    // repeats for ever and never escapes.
    if (sameBits(block_.zr[lane], track.savedRe) && sameBits(block_.zi[lane], track.savedIm)) {
      return finish(lane, depth);
    }
    // The saved value moves on after 1, 2, 4, 8, ... blocks, so any period is caught
    // once the interval has grown past it.
    ++track.blocks;
    if ((track.blocks & (track.blocks - 1)) == 0) {
      track.savedRe = block_.zr[lane];
      track.savedIm = block_.zi[lane];
    }
  }

  const RowRequest& request_;
  RowCounts counts_;
  BlockFunction blockFn_;
  bool detectCycles_;
  LaneBlock block_{};
  std::array<LaneTrack, kLanes> lanes_{};
  std::array<float, kColumns> pointRe_{};
  Complex z0Squared_;
  int nextColumn_ = 0;
  int active_ = 0;
};

}  // namespace

void laneRow(const RowRequest& request, RowCounts counts, BlockFunction block, bool detectCycles) {
  if (!rowIsSafe(request)) return referenceRow(request, counts);
  RowRun(request, counts, block, detectCycles).run();
}

void scalarBlock(LaneBlock& block) {
  for (int lane = 0; lane < kLanes; ++lane) {
    block.passed[lane] =
        exactSteps(block.zr[lane], block.zi[lane], block.cr[lane], block.ci[lane], kSteps);
    block.inexact[lane] = 0;
  }
}

}  // namespace apfel
