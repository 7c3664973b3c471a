// The row engine behind the fast kernels: 24 pixels iterate side by side in lanes, in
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
  static constexpr int kLanes = 24;
  static constexpr int kSteps = 16;
  // Steps of a block that runs a row's last few pixels: fewer block ends to pay for while
  // nothing else waits for the lanes.
  static constexpr int kTailSteps = 64;
  // In: z at the start of the block; out: z after `steps` steps. A lane that fails a test
  // may hold any value afterwards.
  alignas(32) float zr[kLanes];
  alignas(32) float zi[kLanes];
  alignas(32) float cr[kLanes];
  alignas(32) float ci[kLanes];
  // Out: z at the start of the block, for lanes that have to be recomputed.
  alignas(32) float startRe[kLanes];
  alignas(32) float startIm[kLanes];
  // In: the value an orbit is compared with after each step (cycle detection).
  alignas(32) float savedRe[kLanes];
  alignas(32) float savedIm[kLanes];
  // In/out: the tests the lane's pixel has passed so far.
  alignas(32) int32_t iter[kLanes];
  // In: once iter reaches this, the saved value moves on.
  alignas(32) int32_t refreshAt[kLanes];
  // Out: the tests passed in this block before the first failing one.
  alignas(32) int32_t passed[kLanes];
  int32_t depth = 0;
  int32_t detectCycles = 0;
  // In: lanes are in use from 0 up to 4 * quads - 1 (1 to 6 quads); a block computes those
  // (and at most the rest of its last vector), so a row's last pixels do not wait for idle
  // lanes. Idle lanes hold NaN and fail every test.
  int32_t quads = kLanes / 4;
  // In: the steps of this block: kSteps, or kTailSteps when only one quad is in use.
  int32_t steps = kSteps;
  // In: nonzero when a lane may meet the binary32 subnormal range, where binary32
  // midpoints are odd multiples of 2^-150 and the block has to watch for them.
  int32_t subnormalRisk = 0;
  // Out: lanes whose block may have rounded differently from the picture's rule; they are
  // recomputed exactly. A block may mark more lanes than needed, never fewer.
  uint32_t inexact = 0;
  // Out, with detectCycles: lanes whose z, after a step whose test passed, was the saved
  // value bit for bit. A block may also leave this to the check at its end.
  uint32_t cycled = 0;
};

// Runs `steps` steps of z <- z^2 + c, the escape test before each step, on the lanes in
// use; adds the passed tests to iter. Returns the lanes that need attention: those that failed
// a test, are inexact, reached depth, or (with detectCycles) cycled, end on their saved value
// or reached refreshAt.
using BlockFunction = uint32_t (*)(LaneBlock& block);

// The rows of a request as a Kernel computes them, in shared lanes with the block function;
// detectCycles ends an orbit as soon as it repeats a saved value. A row whose values could
// overflow anywhere is left to referenceKernel, alone, so an "Overflow" is raised exactly
// where it would be there.
int laneRows(const RowsRequest& request, std::span<int16_t> counts, BlockFunction block, bool detectCycles);

}  // namespace apfel
