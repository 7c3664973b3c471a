// The row engine behind the fast kernels: 24 pixels iterate side by side in lanes, in
// blocks of a fixed number of steps; at each block end finished lanes are refilled with the
// next pixels of the row, lanes whose block may have needed an exact rounding decision are
// recomputed from the block's start state, and orbits that came back bit for bit to a saved
// value are settled at once. Only the block itself is written per instruction set.
#pragma once

#include <cstdint>

#include "fractal/kernel.h"

namespace apfel {

struct LaneBlock {
  static constexpr int kLanes = 24;
  static constexpr int kSteps = 16;
  // In: the lanes' z at the start of the block; out: z after kSteps steps. A lane that
  // fails a test may hold any value afterwards (a NaN keeps failing).
  alignas(32) float zr[kLanes];
  alignas(32) float zi[kLanes];
  alignas(32) float cr[kLanes];
  alignas(32) float ci[kLanes];
  // Out: how many of the block's tests passed before the first failing one.
  alignas(32) int32_t passed[kLanes];
  // Out: nonzero where a step of the block may have rounded differently from the picture's
  // rule (a binary32 midpoint, or the binary32 subnormal range); such lanes are
  // recomputed exactly. A block may mark more lanes than needed, never fewer.
  alignas(32) int32_t inexact[kLanes];
};

// Runs kSteps steps of z <- z^2 + c with the escape test before each step on every lane.
using BlockFunction = void (*)(LaneBlock& block);

// The escape counts of one row, computed with the block function; detectCycles ends an
// orbit as soon as it repeats a saved value. Rows whose values could overflow anywhere are
// left to referenceRow, so an "Overflow" is raised exactly where it would be there.
void laneRow(const RowRequest& request, RowCounts counts, BlockFunction block, bool detectCycles);

// The block in plain exact scalar code: the portable fallback and the yardstick of the
// vector blocks.
void scalarBlock(LaneBlock& block);

}  // namespace apfel
