// The block of the fast kernels, written once over Highway's lane types. foreach_target.h
// compiles this file once per instruction set, each in its own namespace; the table at the
// end lists every compiled target with its block and kernels.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "fractal/lane_block.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <hwy/highway.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <type_traits>
#include <vector>

#include "fractal/exact_round.h"
#include "fractal/lane_engine.h"
#include "fractal/lane_ops-inl.h"
#include "fractal/lane_targets.h"

HWY_BEFORE_NAMESPACE();
namespace apfel::HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;

// Lanes of binary64 values, at most 8: a block's lanes are a whole number of them.
using Doubles = hn::CappedTag<double, 8>;
// A row's last eight lanes or fewer run as pairs: nothing else waits for them, so the
// step's latency counts, and more, narrower vectors step side by side.
using TailDoubles = hn::CappedTag<double, 2>;

// z, c and the saved values in binary32, as many lanes as DD.
template <class DD>
using FloatsOf = hn::Rebind<float, DD>;

// The lanes of the midpoint watch (see watchMidpoints) over DD: each binary64 lane's watched
// bits go to the high 32-bit half of a 64-bit lane, and the minimum is taken over the
// 32-bit halves (the low halves hold zeros and are never read) or, on a one-lane target,
// over the whole 64-bit lane, whose high half it decides.
template <class DD>
using MidpointWatchOf =
    std::conditional_t<(hn::MaxLanes(DD()) > 1), hn::Repartition<int32_t, DD>, hn::RebindToSigned<DD>>;

// ---- The exactness predicates, each on the lane type ----

// absSquared(z) < 4, from the binary64 sum of the exact binary64 squares (see kEscapeBound).
template <class DD>
HWY_INLINE hn::Mask<DD> belowFour(DD dd, hn::Vec<DD> squaredModulus) {
  return hn::Lt(squaredModulus, hn::Set(dd, kEscapeBound));
}

// t.re = zr^2 - zi^2 rounded in binary64, then to binary32, agrees with the picture's
// rounding (to 64 bits, then to binary32) unless the binary64 value is a binary32 midpoint
// (see isBinary32Midpoint) or lies in the binary32 subnormal range. A normal binary64 value
// is a midpoint when its round bit is set and the 28 bits below it are clear: bits 28..0 of
// its pattern. Shifted left by 35, they fill the high 32 bits of the lane, which read as an
// int32 are then INT32_MIN, the least int32, so the minimum of those halves over a block's
// steps tells whether any step met a midpoint. The bits are taken from the lane's value by
// shifts, not from its place in memory, so the byte order of the processor does not count.
template <class DD>
HWY_INLINE void watchMidpoints(hn::Vec<DD> re, hn::Vec<MidpointWatchOf<DD>>& lowest) {
  const hn::RebindToUnsigned<DD> du;
  lowest = hn::Min(lowest, hn::BitCast(MidpointWatchOf<DD>(), hn::ShiftLeft<35>(hn::BitCast(du, re))));
}

// The watch before the first step: no midpoint met.
template <class DD>
HWY_INLINE hn::Vec<MidpointWatchOf<DD>> noMidpointMet() {
  const MidpointWatchOf<DD> dw;
  return hn::Set(dw, std::numeric_limits<hn::TFromD<decltype(dw)>>::max());
}

// The lanes (bit j for lane j) that met a midpoint: those whose high half is INT32_MIN.
template <class DD>
HWY_INLINE uint32_t metMidpoints(hn::Vec<MidpointWatchOf<DD>> lowest) {
  constexpr std::size_t kDoubles = hn::MaxLanes(DD());
  const hn::RebindToUnsigned<DD> du;
  alignas(64) uint64_t lanes[kDoubles];
  hn::Store(hn::BitCast(du, lowest), du, lanes);
  uint32_t met = 0;
  for (std::size_t j = 0; j < kDoubles; ++j) {
    if (static_cast<uint32_t>(lanes[j] >> 32) == uint32_t{1} << 31) met |= uint32_t{1} << j;
  }
  return met;
}

// The subnormal watch: below kSubnormalRisk in the squared modulus, t.re may lie in the
// binary32 subnormal range, where midpoints are odd multiples of 2^-150 and the test above
// does not see them. The smallest squared modulus of each lane position, over all groups.
template <class DD>
HWY_INLINE uint64_t nearSubnormals(DD dd, hn::Vec<DD> smallest, int groups) {
  const uint64_t positions = laneBits(dd, hn::Lt(smallest, hn::Set(dd, kSubnormalRisk)));
  uint64_t lanes = 0;
  for (int g = 0; g < groups; ++g) lanes |= positions << (g * static_cast<int>(hn::MaxLanes(dd)));
  return lanes;
}

// ---- The block ----

// Lanes of this target's blocks: six vectors of binary64 values, enough independent work to
// hide a step's latency, and at least the 24 lanes of a row's rhythm.
constexpr int kTargetLanes = std::clamp(6 * static_cast<int>(hn::MaxLanes(Doubles())), 24, LaneBlock::kMaxLanes);

// kGroups groups of DD lanes (lanes 0 .. kGroups * lanes - 1) run kSteps steps. Each lane
// keeps z as binary32 values widened to binary64 for the step: the products of binary32
// values are exact in binary64, 2 zr zi too, so t.im and the escape test come out right
// from binary64 alone, and t.re does unless the predicates above report the lane. The sums
// t + c of two binary32 values are rounded once in binary32 lanes. Multiplications and
// additions are separate operations (no fused multiply-add) throughout.
template <class DD, int kGroups, int kSteps, bool kWatchSubnormals, bool kCycles>
HWY_NOINLINE uint64_t runGroups(LaneBlock& block) {
  const DD dd;
  const FloatsOf<DD> df;
  const hn::RebindToUnsigned<DD> du;
  const hn::Rebind<int32_t, DD> di;
  constexpr int kN = static_cast<int>(hn::MaxLanes(dd));
  static_assert(kGroups * kN <= LaneBlock::kMaxLanes);
  using V = hn::Vec<DD>;

  // The midpoint watch of group g goes to lowest[g % kWatches]: with more groups than
  // registers hold, groups share it, and a midpoint met marks the lane in each group that
  // shares it (a block may mark more lanes than needed, never fewer).
  constexpr int kWatches = kGroups > 6 ? 2 : kGroups;
  V xr[kGroups], xi[kGroups];
  hn::Vec<MidpointWatchOf<DD>> lowest[kWatches];
  hn::Vec<decltype(du)> savedRe[kGroups], savedIm[kGroups];
  for (int g = 0; g < kGroups; ++g) {
    const auto zr = hn::LoadU(df, block.zr + g * kN);
    const auto zi = hn::LoadU(df, block.zi + g * kN);
    hn::StoreU(zr, df, block.startRe + g * kN);
    hn::StoreU(zi, df, block.startIm + g * kN);
    xr[g] = hn::PromoteTo(dd, zr);
    xi[g] = hn::PromoteTo(dd, zi);
    hn::StoreU(hn::Set(di, kSteps), di, block.passed + g * kN);
    if (g < kWatches) lowest[g] = noMidpointMet<DD>();
    if (kCycles) {
      // Widening keeps the binary32 patterns apart, so equal binary64 patterns mean equal
      // binary32 patterns.
      savedRe[g] = hn::BitCast(du, hn::PromoteTo(dd, hn::LoadU(df, block.savedRe + g * kN)));
      savedIm[g] = hn::BitCast(du, hn::PromoteTo(dd, hn::LoadU(df, block.savedIm + g * kN)));
    }
  }
  constexpr uint64_t kGroupLanes = (uint64_t{1} << (kGroups * kN)) - 1;
  uint64_t alive = kGroupLanes;
  uint64_t cycled = 0;
  V smallest = hn::Set(dd, HUGE_VAL);
  const V two = hn::Set(dd, 2.0);
  for (int step = 0; step < kSteps; ++step) {
    uint64_t pass = 0;
    uint64_t arrived = 0;
    for (int g = 0; g < kGroups; ++g) {
      const V rr = hn::Mul(xr[g], xr[g]);
      const V ii = hn::Mul(xi[g], xi[g]);
      const V e = hn::Add(rr, ii);
      pass |= uint64_t{laneBits(dd, belowFour(dd, e))} << (g * kN);
      if (kWatchSubnormals) smallest = hn::Min(smallest, e);
      const V re = hn::Sub(rr, ii);
      watchMidpoints<DD>(re, lowest[g % kWatches]);
      const V ri = hn::Mul(xr[g], xi[g]);
      hn::Vec<FloatsOf<DD>> ti;
      if (kWatchSubnormals) {
        ti = hn::DemoteTo(df, hn::Mul(ri, two));
      } else {
        // Away from the subnormal range, doubling commutes with the rounding.
        ti = hn::DemoteTo(df, ri);
        ti = hn::Add(ti, ti);
      }
      xr[g] = hn::PromoteTo(dd, hn::Add(hn::DemoteTo(df, re), hn::LoadU(df, block.cr + g * kN)));
      xi[g] = hn::PromoteTo(dd, hn::Add(ti, hn::LoadU(df, block.ci + g * kN)));
      if (kCycles) {
        // Bit for bit.
        const auto same = hn::And(hn::Eq(hn::BitCast(du, xr[g]), savedRe[g]), hn::Eq(hn::BitCast(du, xi[g]), savedIm[g]));
        arrived |= uint64_t{laneBits(du, same)} << (g * kN);
      }
    }
    retireFailedLanes(block.passed, alive, pass, step);
    // Only a step after a passed test counts.
    if (kCycles) cycled |= arrived & alive;
    // Once every lane has failed or cycled, the rest of the block would change nothing.
    if ((alive & ~cycled) == 0) break;
  }

  uint64_t inexact = 0;
  for (int g = 0; g < kGroups; ++g) inexact |= uint64_t{metMidpoints<DD>(lowest[g % kWatches])} << (g * kN);
  if (kWatchSubnormals) inexact |= nearSubnormals(dd, smallest, kGroups);
  inexact &= kGroupLanes;
  // Lanes whose values are right and go on (not failed, cycled or reached depth yet).
  const uint64_t goingOn = alive & ~cycled & ~inexact;

  uint64_t due = 0;
  const auto lastBeforeDepth = hn::Set(di, block.depth - 1);
  for (int g = 0; g < kGroups; ++g) {
    const auto zr = hn::DemoteTo(df, xr[g]);
    const auto zi = hn::DemoteTo(df, xi[g]);
    hn::StoreU(zr, df, block.zr + g * kN);
    hn::StoreU(zi, df, block.zi + g * kN);
    const auto iter = hn::Add(hn::LoadU(di, block.iter + g * kN), hn::LoadU(di, block.passed + g * kN));
    hn::StoreU(iter, di, block.iter + g * kN);
    const auto reachedDepth = hn::Gt(iter, lastBeforeDepth);
    due |= uint64_t{laneBits(di, reachedDepth)} << (g * kN);
    if (kCycles) {
      const uint8_t goingOnBits[8] = {static_cast<uint8_t>(goingOn >> (g * kN))};
      const auto refreshAt = hn::LoadU(di, block.refreshAt + g * kN);
      const auto refresh = hn::AndNot(reachedDepth, hn::And(hn::LoadMaskBits(di, goingOnBits), hn::Gt(iter, hn::Sub(refreshAt, hn::Set(di, 1)))));
      const auto refreshFloats = hn::RebindMask(df, refresh);
      hn::StoreU(hn::IfThenElse(refreshFloats, zr, hn::LoadU(df, block.savedRe + g * kN)), df, block.savedRe + g * kN);
      hn::StoreU(hn::IfThenElse(refreshFloats, zi, hn::LoadU(df, block.savedIm + g * kN)), df, block.savedIm + g * kN);
      auto blocks = hn::LoadU(di, block.refreshBlocks + g * kN);
      blocks = hn::IfThenElse(refresh, hn::Add(blocks, hn::ShiftRight<1>(hn::Add(blocks, hn::Set(di, 1)))), blocks);
      hn::StoreU(blocks, di, block.refreshBlocks + g * kN);
      hn::StoreU(hn::IfThenElse(refresh, hn::Add(iter, hn::Mul(blocks, hn::Set(di, LaneBlock::kSteps))), refreshAt), di,
                 block.refreshAt + g * kN);
    }
  }
  block.inexact = inexact;
  block.cycled = cycled;
  return (~alive & kGroupLanes) | inexact | cycled | due;
}

// Picks the instance for the number of groups that covers the lanes in use, up to kLanes.
template <class DD, int kLanes, int kSteps, bool kWatchSubnormals, bool kCycles, int kGroups = 1>
HWY_INLINE uint64_t runCovering(LaneBlock& block) {
  constexpr int kN = static_cast<int>(hn::MaxLanes(DD()));
  if constexpr (kGroups * kN < kLanes) {
    if (4 * block.quads > kGroups * kN) {
      return runCovering<DD, kLanes, kSteps, kWatchSubnormals, kCycles, kGroups + 1>(block);
    }
  }
  return runGroups<DD, kGroups, kSteps, kWatchSubnormals, kCycles>(block);
}

template <bool kWatchSubnormals, bool kCycles>
HWY_INLINE uint64_t runShape(LaneBlock& block) {
  if (block.quads <= LaneBlock::kTailQuads) {
    constexpr int kTailLanes = 4 * LaneBlock::kTailQuads;
    if (block.steps == LaneBlock::kTailSteps) {
      return runCovering<TailDoubles, kTailLanes, LaneBlock::kTailSteps, kWatchSubnormals, kCycles>(block);
    }
    return runCovering<TailDoubles, kTailLanes, LaneBlock::kSteps, kWatchSubnormals, kCycles>(block);
  }
  // Blocks of more lanes always run kSteps steps: a constant count compiles to a tighter loop.
  return runCovering<Doubles, kTargetLanes, LaneBlock::kSteps, kWatchSubnormals, kCycles>(block);
}

uint64_t laneBlock(LaneBlock& block) {
  if (block.detectCycles != 0) {
    return block.subnormalRisk != 0 ? runShape<true, true>(block) : runShape<false, true>(block);
  }
  return block.subnormalRisk != 0 ? runShape<true, false>(block) : runShape<false, false>(block);
}

int kernelWithCycles(const RowsRequest& request, std::span<int16_t> counts) {
  return laneRows(request, counts, laneBlock, kTargetLanes, true);
}

int kernelWithoutCycles(const RowsRequest& request, std::span<int16_t> counts) {
  return laneRows(request, counts, laneBlock, kTargetLanes, false);
}

}  // namespace

TargetKernels targetKernels() {
  return {HWY_TARGET, laneBlock, kTargetLanes, kernelWithCycles, kernelWithoutCycles};
}

}  // namespace apfel::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

namespace apfel {

std::span<const TargetKernels> compiledTargets() {
  static constexpr TargetKernels (*const kEntries[])() = {APFEL_COMPILED_TARGETS(targetKernels)};
  static const std::vector<TargetKernels> list = compiledEntries(kEntries);
  return list;
}

int64_t supportedTargets() { return hwy::SupportedTargets(); }

const char* targetName(int64_t target) {
  switch (target) {
    case HWY_AVX3: return "avx512";
    case HWY_AVX2: return "avx2";
    case HWY_SSE4: return "sse4";
    case HWY_EMU128:
    case HWY_SCALAR: return "scalar";
    case HWY_WASM: return "wasm";
#if HWY_ARCH_ARM
    case HWY_NEON: return "neon";
    case HWY_SVE: return "sve";
    case HWY_SVE2: return "sve2";
    case HWY_SVE_256: return "sve256";
    case HWY_SVE2_128: return "sve2-128";
#endif
    default: return "other";
  }
}

const char* targetNeeds(int64_t target) {
  switch (target) {
    case HWY_AVX3: return "AVX-512 (F, VL, DQ, BW)";
    case HWY_AVX2: return "AVX2 (with FMA, BMI2 and F16C)";
    case HWY_SSE4: return "SSE4.2 (with AES and CLMUL)";
#if HWY_ARCH_ARM
    case HWY_NEON: return "NEON";
    case HWY_SVE: return "SVE";
    case HWY_SVE2: return "SVE2";
    case HWY_SVE_256: return "SVE with 256-bit vectors";
    case HWY_SVE2_128: return "SVE2 with 128-bit vectors";
#endif
    default: return "nothing beyond the baseline";
  }
}

}  // namespace apfel

#endif  // HWY_ONCE
