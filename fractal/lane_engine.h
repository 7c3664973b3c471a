// The row engine behind the fast kernels: up to 48 pixels iterate side by side in lanes, in
// blocks of a fixed number of steps. A block reports the lanes that need attention; at the
// block's end those that finished are refilled with the next pixels of the row (or rows),
// those whose block may have needed an exact rounding decision are recomputed from the
// block's start state, and orbits that came back bit for bit to a saved value are settled at
// once. The block is written once over Highway's lane types and compiled for each
// instruction set (lane_block.cpp); the rest is the same for all.
#pragma once

#include <cstdint>
#include <span>

#include "fractal/kernel.h"

namespace apfel {

struct LaneBlock {
  // The most lanes a block has; each instruction set has a number of its own (see
  // lane_targets.h), a multiple of 4.
  static constexpr int kMaxLanes = 48;
  static constexpr int kSteps = 16;
  // A block of at most kTailQuads quads runs a row's last few pixels (no pixel is left to
  // refill its lanes), with kTailSteps steps: fewer block ends to pay for while nothing
  // else waits for the lanes.
  static constexpr int kTailQuads = 2;
  static constexpr int kTailSteps = 64;
  // In: z at the start of the block; out: z after `steps` steps. A lane that fails a test
  // may hold any value afterwards.
  alignas(64) float zr[kMaxLanes];
  alignas(64) float zi[kMaxLanes];
  alignas(64) float cr[kMaxLanes];
  alignas(64) float ci[kMaxLanes];
  // Out: z at the start of the block, for lanes that have to be recomputed.
  alignas(64) float startRe[kMaxLanes];
  alignas(64) float startIm[kMaxLanes];
  // In/out: the value an orbit is compared with after each step (cycle detection).
  alignas(64) float savedRe[kMaxLanes];
  alignas(64) float savedIm[kMaxLanes];
  // In/out: the tests the lane's pixel has passed so far.
  alignas(64) int32_t iter[kMaxLanes];
  // In/out, with cycle detection: once iter reaches refreshAt at the end of a block the lane
  // passed whole and exactly, the saved value moves on to z and refreshAt comes
  // refreshBlocks blocks later, a number that grows each time (1, 2, 3, 5, 8, ... blocks):
  // so any period is caught once the interval has grown past it, soon after the orbit has
  // settled. (A lane that needs attention keeps its saved value until a later block.)
  alignas(64) int32_t refreshAt[kMaxLanes];
  alignas(64) int32_t refreshBlocks[kMaxLanes];
  // Out: the tests passed in this block before the first failing one.
  alignas(64) int32_t passed[kMaxLanes];
  int32_t depth = 0;
  // In: nonzero when the block compares z with the saved value after every step and moves
  // saved values on at its end (cycle detection).
  int32_t detectCycles = 0;
  // In: lanes are in use from 0 up to 4 * quads - 1 (1 quad up to the block's lanes); a
  // block computes those (and at most the rest of its last vector), so a row's last pixels
  // do not wait for idle lanes. Idle lanes hold NaN and fail every test.
  int32_t quads = 1;
  // In: the steps of this block: kSteps, or kTailSteps when at most kTailQuads are in use.
  int32_t steps = kSteps;
  // In: nonzero when a lane may meet the binary32 subnormal range, where binary32
  // midpoints are odd multiples of 2^-150 and the block has to watch for them.
  int32_t subnormalRisk = 0;
  // Out: lanes whose block may have rounded differently from the picture's rule; they are
  // recomputed exactly. A block may mark more lanes than needed, never fewer.
  uint64_t inexact = 0;
  // Out, with detectCycles: lanes whose z, after a step whose test passed, was the saved
  // value bit for bit. A block may also leave this to the check at its end.
  uint64_t cycled = 0;
};

// Runs `steps` steps of z <- z^2 + c, the escape test before each step, on the lanes in
// use; adds the passed tests to iter and moves saved values on. Returns the lanes that need
// attention: those that failed a test, are inexact, reached depth, or (with detectCycles)
// cycled or end on their saved value.
using BlockFunction = uint64_t (*)(LaneBlock& block);

// The rows of a request as a Kernel computes them, in shared lanes with the block function;
// detectCycles ends an orbit once it repeats a saved value, with blocks that look for it
// where the run has found that it pays. A row whose values could
// overflow anywhere is left to referenceKernel, alone, so an "Overflow" is raised exactly
// where it would be there.
// The block runs up to `lanes` lanes (4 .. kMaxLanes, a multiple of 4).
int laneRows(const RowsRequest& request, std::span<int16_t> counts, BlockFunction block, int lanes,
             bool detectCycles);

}  // namespace apfel
