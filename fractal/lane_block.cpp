// The block of the fast kernels, written once over Highway's lane types. foreach_target.h
// compiles this file once per instruction set, each in its own namespace; the table at the
// end lists every compiled target with its block and kernels.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "fractal/lane_block.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <hwy/highway.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "fractal/exact_round.h"
#include "fractal/lane_engine.h"
#include "fractal/lane_fused-inl.h"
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

// ---- The exactness predicates, each on the lane type ----

// absSquared(z) < 4, from the binary64 sum of the exact binary64 squares (see kEscapeBound).
template <class DD>
HWY_INLINE hn::Mask<DD> belowFour(DD dd, hn::Vec<DD> squaredModulus) {
  return hn::Lt(squaredModulus, hn::Set(dd, kEscapeBound));
}

// t.re = zr^2 - zi^2 rounded in binary64, then to binary32, agrees with the picture's
// rounding (to 64 bits, then to binary32) unless the binary64 value is a binary32 midpoint
// (see isBinary32Midpoint) or lies in the binary32 subnormal range. A binary64 value of the
// binary32 normal range is a midpoint when its round bit (bit 28 of its pattern) is set and
// the 28 bits below it are clear: shifted to the top, those 29 bits are the sign bit alone
// (one constant, where masking them takes two). The bits are taken from the lane's value,
// not from its place in memory, so the byte order of the processor does not count.
template <class DD>
HWY_INLINE hn::Mask<DD> atMidpoints(DD dd, hn::Vec<DD> x) {
  const hn::RebindToUnsigned<DD> du;
  const auto below = hn::ShiftLeft<35>(hn::BitCast(du, x));
  return hn::RebindMask(dd, hn::Eq(below, hn::Set(du, uint64_t{1} << 63)));
}

#if HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX2 || HWY_TARGET == HWY_SSE4
// The even binary32 lanes of a and of b, in each 128-bit block two of a, then two of b.
HWY_INLINE __m128 evenLanes(__m128 a, __m128 b) { return _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)); }
#if HWY_TARGET != HWY_SSE4
HWY_INLINE __m256 evenLanes(__m256 a, __m256 b) { return _mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)); }
#endif
#if HWY_TARGET == HWY_AVX3
HWY_INLINE __m512 evenLanes(__m512 a, __m512 b) { return _mm512_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)); }
#endif
#endif

// Whether a lane of a or of b is a binary32 midpoint (see atMidpoints). On x86 the low halves
// of both lanes' patterns, which hold the 29 bits tested, are gathered into one vector by one
// shuffle (in an order that does not matter here) and tested together.
template <class DD>
HWY_INLINE bool anyMidpoints(DD dd, hn::Vec<DD> a, hn::Vec<DD> b) {
#if HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX2 || HWY_TARGET == HWY_SSE4
  (void)dd;
  const hn::Repartition<uint32_t, DD> du;
  const hn::Repartition<float, DD> df;
  const hn::Vec<decltype(df)> lows{evenLanes(hn::BitCast(df, a).raw, hn::BitCast(df, b).raw)};
  return !hn::AllFalse(du, hn::Eq(hn::ShiftLeft<3>(hn::BitCast(du, lows)), hn::Set(du, uint32_t{1} << 31)));
#else
  return !hn::AllFalse(dd, hn::Or(atMidpoints(dd, a), atMidpoints(dd, b)));
#endif
}

// The difference re = rr - ii of two exact binary64 squares, rounded in binary64, settled
// where it met a binary32 midpoint (the lanes of `midpoint`), as settleMidpoint does: with
// lo the exact error of re (TwoSum), the 64-bit rounding of re + lo stays on the midpoint
// when lo is at most half a 64-bit unit away, and the binary32 rounding of re then goes to
// even as it does anyway; otherwise the 64-bit value lies beside the midpoint on the side of
// lo, and so does re moved one binary64 unit toward lo, which is no midpoint and rounds to
// binary32 the same way. (A midpoint is never a power of two, so the move stays in its
// binade and only changes the pattern's last bit.) Inline, though rarely run: a call would
// take every vector register, and the groups' lanes would wait on the stack around it.
template <class DD>
HWY_INLINE hn::Vec<DD> settledDifference(DD dd, hn::Vec<DD> rr, hn::Vec<DD> ii, hn::Vec<DD> re,
                                         hn::Mask<DD> midpoint) {
  const hn::RebindToUnsigned<DD> du;
  // rr + (-ii) = re + lo exactly (sumError).
  const auto iiVirtual = hn::Sub(re, rr);
  const auto lo = hn::Sub(hn::Sub(rr, hn::Sub(re, iiVirtual)), hn::Add(ii, iiVirtual));
  // Half a 64-bit unit at re: re's power of two times 2^-64 (the exponent field alone).
  const auto power = hn::BitCast(dd, hn::And(hn::BitCast(du, re), hn::Set(du, uint64_t{0x7FF0000000000000})));
  const auto beside = hn::Lt(hn::Mul(power, hn::Set(dd, 0x1p-64)), hn::Abs(lo));
  // The pattern's magnitude goes up by one where lo has re's sign, down where not.
  const auto bits = hn::BitCast(du, re);
  const auto otherSign = hn::ShiftRight<63>(hn::Xor(bits, hn::BitCast(du, lo)));
  const auto moved = hn::Sub(hn::Add(bits, hn::Set(du, uint64_t{1})), hn::Add(otherSign, otherSign));
  return hn::IfThenElse(hn::And(midpoint, beside), hn::BitCast(dd, moved), re);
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

// A group is kHalves vectors of binary64 lanes side by side, whose z it keeps in one vector
// of binary32 lanes. On AVX2 and SSE4 two halves share one (kPairedHalves): with 16 vector
// registers, z then takes half of them, which leaves room for more groups and for the cycle
// check's difference; t.im and the sums t + c take one operation for both halves; and both
// halves' midpoints are tested together (anyMidpoints). Each step then stores z in the
// block, and the next one takes it from there alone: both halves are widened from loads
// (the upper half would take a shuffle from the register), and the group's z is not copied
// to the stack besides, as it was each step while the compiler kept the groups of the loop
// over them in memory. (Not in a row's last lanes, where the store's latency would count.)
constexpr int kPairedHalves = HWY_TARGET == HWY_AVX2 || HWY_TARGET == HWY_SSE4 ? 2 : 1;

// Lanes of this target's blocks: enough independent work to hide a step's latency, six
// vectors of binary64 values and at least 24 lanes; on AVX2, whose pairs leave the registers
// for it, ten vectors (a fifth more steps a second than six).
constexpr int kTargetLanes = HWY_TARGET == HWY_AVX2
                                 ? 40
                                 : std::clamp(6 * static_cast<int>(hn::MaxLanes(Doubles())), 24, LaneBlock::kMaxLanes);

template <class DD, int kHalves>
using GroupFloats = std::conditional_t<kHalves == 1, FloatsOf<DD>, hn::Twice<FloatsOf<DD>>>;

// The lanes first .. first + lanes of GroupFloats - 1 of the block: z (for paired halves z
// at the block's start only: the block holds it after each step, see current), and (cycle
// detection) the least difference of z from the saved value after any step of the block:
// the bits in which the parts' patterns differ, zero where z was the saved value bit for
// bit (kept as a vector, as masks are few).
template <class DD, int kHalves>
struct Group {
  hn::Vec<GroupFloats<DD, kHalves>> zr, zi;
  hn::Vec<hn::RebindToUnsigned<GroupFloats<DD, kHalves>>> unlike;
};

// z of a group's lanes, zr or zi: `held` is the group's, `stored` the block's, which paired
// halves take (see kPairedHalves).
template <int kHalves, class VF>
HWY_INLINE VF current(VF held, const float* stored) {
  if constexpr (kHalves == 1) {
    return held;
  } else {
    return hn::LoadU(hn::DFromV<VF>(), stored);
  }
}

// Half kHalf of the binary32 lanes of a group (see current), widened to binary64.
template <int kHalf, int kHalves, class DD, class VF>
HWY_INLINE hn::Vec<DD> widened(DD dd, VF held, const float* stored) {
  if constexpr (kHalves == 1) {
    return hn::PromoteTo(dd, held);
  } else {
    return hn::PromoteTo(dd, hn::LoadU(FloatsOf<DD>(), stored + kHalf * hn::MaxLanes(dd)));
  }
}

// The group's halves rounded to binary32, lowest first.
template <class DD, int kHalves>
HWY_INLINE hn::Vec<GroupFloats<DD, kHalves>> narrowed(DD, const std::array<hn::Vec<DD>, kHalves>& halves) {
  const FloatsOf<DD> df;
  if constexpr (kHalves == 1) {
    return hn::DemoteTo(df, halves[0]);
  }
#if HWY_TARGET != HWY_SCALAR
  else {
    return hn::Combine(GroupFloats<DD, kHalves>(), hn::DemoteTo(df, halves[1]), hn::DemoteTo(df, halves[0]));
  }
#endif
}

// The group's lanes from the block, which also keeps them as the block's start.
template <class DD, int kHalves>
HWY_INLINE Group<DD, kHalves> loadGroup(LaneBlock& block, int first, int32_t steps) {
  const GroupFloats<DD, kHalves> df;
  const auto zr = hn::LoadU(df, block.zr + first);
  const auto zi = hn::LoadU(df, block.zi + first);
  hn::StoreU(zr, df, block.startRe + first);
  hn::StoreU(zi, df, block.startIm + first);
  const hn::Rebind<int32_t, decltype(df)> di;
  hn::StoreU(hn::Set(di, steps), di, block.passed + first);
  const hn::RebindToUnsigned<decltype(df)> du;
  return {zr, zi, hn::Set(du, ~uint32_t{0})};
}

// The groups of lanes 0, kN, 2 kN, ... of the block, loaded in that order. Built in one go
// rather than default-constructed and assigned: a vector type's constructor is compiled for
// the target alone, which a group's implicit default constructor (not marked for the target
// by every compiler) could not call.
template <class DD, int kHalves, int... kGroup>
HWY_INLINE std::array<Group<DD, kHalves>, sizeof...(kGroup)> loadGroups(LaneBlock& block, int32_t steps,
                                                                         std::integer_sequence<int, kGroup...>) {
  constexpr int kN = static_cast<int>(hn::MaxLanes(GroupFloats<DD, kHalves>()));
  return {loadGroup<DD, kHalves>(block, kGroup * kN, steps)...};
}

// Half kHalf of a step (see stepGroup) of the group of lanes `first` on: t.re in binary64,
// not yet settled; adds the lanes whose test passed to `passed`, as bits of the block's lanes.
template <int kHalf, bool kWatchSubnormals, class DD, int kHalves>
HWY_INLINE hn::Vec<DD> stepHalf(DD dd, const Group<DD, kHalves>& group, const LaneBlock& block, int first,
                                uint64_t& passed, hn::Vec<DD>& smallest) {
  const hn::Vec<DD> xr = widened<kHalf, kHalves>(dd, group.zr, block.zr + first);
  const hn::Vec<DD> xi = widened<kHalf, kHalves>(dd, group.zi, block.zi + first);
  const auto ii = hn::Mul(xi, xi);
  // xr * xr is exact, so the fused forms are the binary64 sum and difference of the exact
  // squares, each rounded once.
  const auto e = exactProductPlus(xr, xr, ii);
  if (kWatchSubnormals) smallest = hn::Min(smallest, e);
  constexpr int kN = static_cast<int>(hn::MaxLanes(dd));
  passed |= uint64_t{laneBits(dd, belowFour(dd, e))} << (first + kHalf * kN);
  return exactProductMinus(xr, xr, ii);
}

// Every half's step, in one go: an array of vectors is not default-constructed, as the
// groups are not (see loadGroups).
template <bool kWatchSubnormals, class DD, int kHalves>
HWY_INLINE std::array<hn::Vec<DD>, kHalves> stepHalves(DD dd, const Group<DD, kHalves>& group,
                                                       const LaneBlock& block, int first, uint64_t& passed,
                                                       hn::Vec<DD>& smallest) {
  if constexpr (kHalves == 1) {
    return {stepHalf<0, kWatchSubnormals>(dd, group, block, first, passed, smallest)};
  } else {
    // The elements of a braced list are formed in order.
    return {stepHalf<0, kWatchSubnormals>(dd, group, block, first, passed, smallest),
            stepHalf<1, kWatchSubnormals>(dd, group, block, first, passed, smallest)};
  }
}

// Half kHalf's t.re settled where it met a midpoint (see settledDifference).
template <int kHalf, class DD, int kHalves>
HWY_INLINE hn::Vec<DD> settledHalf(DD dd, const Group<DD, kHalves>& group, const LaneBlock& block, int first,
                                   hn::Vec<DD> re) {
  const hn::Vec<DD> xr = widened<kHalf, kHalves>(dd, group.zr, block.zr + first);
  const hn::Vec<DD> xi = widened<kHalf, kHalves>(dd, group.zi, block.zi + first);
  return settledDifference(dd, hn::Mul(xr, xr), hn::Mul(xi, xi), re, atMidpoints(dd, re));
}

// (a ^ b) | c, as one operation where there is one for any function of three inputs.
template <class V>
HWY_INLINE V orOfXor(V a, V b, V c) {
#if HWY_TARGET == HWY_AVX3
  // The truth table of the three inputs' patterns 0xF0, 0xCC and 0xAA.
  constexpr int kTable = (0xF0 ^ 0xCC) | 0xAA;
  if constexpr (sizeof(a.raw) == 16) {
    return V{_mm_ternarylogic_epi32(a.raw, b.raw, c.raw, kTable)};
  } else if constexpr (sizeof(a.raw) == 32) {
    return V{_mm256_ternarylogic_epi32(a.raw, b.raw, c.raw, kTable)};
  } else {
    return V{_mm512_ternarylogic_epi32(a.raw, b.raw, c.raw, kTable)};
  }
#else
  return hn::Or(hn::Xor(a, b), c);
#endif
}

// A group's step up to its test for midpoints (see stepGroup).
template <class DD, int kHalves>
struct Started {
  hn::Vec<GroupFloats<DD, kHalves>> zi;  // t.im + c.im
  std::array<hn::Vec<DD>, kHalves> re;   // t.re in binary64, not yet settled
};

template <class DD, int kHalves, bool kWatchSubnormals>
HWY_INLINE Started<DD, kHalves> startStep(DD dd, const Group<DD, kHalves>& group, const LaneBlock& block, int first,
                                          uint64_t& passed, hn::Vec<DD>& smallest) {
  const GroupFloats<DD, kHalves> df;
  // t.im first: z is then needed in binary64 lanes alone.
  const auto ci = hn::LoadU(df, block.ci + first);
  const auto re = current<kHalves>(group.zr, block.zr + first);
  const auto im = current<kHalves>(group.zi, block.zi + first);
  hn::Vec<decltype(df)> zi;
  if (kWatchSubnormals) {
    // zr + zr is exact (|zr| < 2 where the test passed), and the binary32 product of it and
    // zi is 2 zr zi rounded once: t.im.
    zi = hn::Add(hn::Mul(hn::Add(re, re), im), ci);
  } else {
    // Outside the binary32 subnormal range (here zr zi is 0 or at least 2^-98 in magnitude)
    // doubling commutes with the rounding, so t.im is the binary32 zr zi doubled; that
    // product by 2 is exact, so the fused form is t.im + c.im rounded once.
    zi = exactProductPlus(hn::Mul(re, im), hn::Set(df, 2.0f), ci);
  }
  return {zi, stepHalves<kWatchSubnormals>(dd, group, block, first, passed, smallest)};
}

// The halves' t.re settled where they met a midpoint.
template <class DD, int kHalves>
HWY_INLINE void settle(DD dd, const Group<DD, kHalves>& group, const LaneBlock& block, int first,
                       Started<DD, kHalves>& started) {
  started.re[0] = settledHalf<0>(dd, group, block, first, started.re[0]);
  if constexpr (kHalves == 2) started.re[1] = settledHalf<1>(dd, group, block, first, started.re[1]);
}

// The step's end: z = t + c, and with cycle detection how far z is from its saved value.
template <class DD, int kHalves, bool kCycles>
HWY_INLINE void finishStep(DD dd, Group<DD, kHalves>& group, LaneBlock& block, int first,
                           const Started<DD, kHalves>& started) {
  const GroupFloats<DD, kHalves> df;
  const auto zi = started.zi;
  const auto zr = hn::Add(narrowed<DD, kHalves>(dd, started.re), hn::LoadU(df, block.cr + first));
  if (kCycles) {
    const hn::RebindToUnsigned<decltype(df)> du;
    const auto unlikeIm = hn::Xor(hn::BitCast(du, zi), hn::BitCast(du, hn::LoadU(df, block.savedIm + first)));
    const auto unlike = orOfXor(hn::BitCast(du, zr), hn::BitCast(du, hn::LoadU(df, block.savedRe + first)), unlikeIm);
    group.unlike = hn::Min(group.unlike, unlike);
  }
  if constexpr (kHalves == 2) {
    hn::StoreU(zr, df, block.zr + first);
    hn::StoreU(zi, df, block.zi + first);
  } else {
    // Assigned whole: member by member, the compiler kept a group's lanes on the stack.
    group = Group<DD, kHalves>{zr, zi, group.unlike};
  }
}

// One step of z <- z^2 + c on the group of lanes `first` on, its test first; returns the
// lanes whose test passed, as bits of the block's lanes. The products of binary32 values are
// exact in binary64, so absSquared, the test and t.im come out right from binary64 alone,
// and t.re does once a midpoint is settled (but in the binary32 subnormal range, which the
// watch reports: the smallest squared modulus). A binary32 product rounds that exact product
// once, so t.im needs no binary64 lanes at all. Fused forms take exact products only (see
// lane_fused-inl.h). The sums t + c of two binary32 values are rounded once, in binary32
// lanes; with cycle detection the group keeps how far z is from its saved value.
template <class DD, int kHalves, bool kWatchSubnormals, bool kCycles>
HWY_INLINE uint64_t stepGroup(DD dd, Group<DD, kHalves>& group, LaneBlock& block, int first,
                              hn::Vec<DD>& smallest) {
  uint64_t passed = 0;
  auto started = startStep<DD, kHalves, kWatchSubnormals>(dd, group, block, first, passed, smallest);
  bool midpoints;
  if constexpr (kHalves == 1) {
    midpoints = !hn::AllFalse(dd, atMidpoints(dd, started.re[0]));
  } else {
    midpoints = anyMidpoints(dd, started.re[0], started.re[1]);
  }
  if (HWY_UNLIKELY(midpoints)) settle(dd, group, block, first, started);
  finishStep<DD, kHalves, kCycles>(dd, group, block, first, started);
  return passed;
}

// The step of two groups of one vector each (see stepGroup), whose midpoints are tested
// together as a pair's halves are.
template <class DD, bool kWatchSubnormals, bool kCycles>
HWY_INLINE uint64_t stepTwoGroups(DD dd, Group<DD, 1>& a, Group<DD, 1>& b, LaneBlock& block, int first,
                                  hn::Vec<DD>& smallest) {
  constexpr int kN = static_cast<int>(hn::MaxLanes(dd));
  uint64_t passed = 0;
  auto startedA = startStep<DD, 1, kWatchSubnormals>(dd, a, block, first, passed, smallest);
  auto startedB = startStep<DD, 1, kWatchSubnormals>(dd, b, block, first + kN, passed, smallest);
  if (HWY_UNLIKELY(anyMidpoints(dd, startedA.re[0], startedB.re[0]))) {
    settle(dd, a, block, first, startedA);
    settle(dd, b, block, first + kN, startedB);
  }
  finishStep<DD, 1, kCycles>(dd, a, block, first, startedA);
  finishStep<DD, 1, kCycles>(dd, b, block, first + kN, startedB);
  return passed;
}

// With cycle detection, at the block's end: the lanes of the group that go on exactly and
// whose iter reached refreshAt save their z, and refreshAt moves on by a growing number of
// blocks. Written without a branch: which groups have a lane due changes from block to
// block without a pattern, and a branch on it was mispredicted often enough to cost more
// than the stores it saved.
template <class DF>
HWY_INLINE void refreshSaved(LaneBlock& block, int first, hn::Vec<DF> zr, hn::Vec<DF> zi,
                             hn::Vec<hn::Rebind<int32_t, DF>> iter, hn::Mask<hn::Rebind<int32_t, DF>> goingOn) {
  const DF df;
  const hn::Rebind<int32_t, DF> di;
  const auto refreshAt = hn::LoadU(di, block.refreshAt + first);
  const auto refresh = hn::And(goingOn, hn::Gt(iter, hn::Sub(refreshAt, hn::Set(di, 1))));
  const auto refreshFloats = hn::RebindMask(df, refresh);
  hn::StoreU(hn::IfThenElse(refreshFloats, zr, hn::LoadU(df, block.savedRe + first)), df, block.savedRe + first);
  hn::StoreU(hn::IfThenElse(refreshFloats, zi, hn::LoadU(df, block.savedIm + first)), df, block.savedIm + first);
  auto blocks = hn::LoadU(di, block.refreshBlocks + first);
  blocks = hn::IfThenElse(refresh, hn::Add(blocks, hn::ShiftRight<1>(hn::Add(blocks, hn::Set(di, 1)))), blocks);
  hn::StoreU(blocks, di, block.refreshBlocks + first);
  hn::StoreU(hn::IfThenElse(refresh, hn::Add(iter, hn::Mul(blocks, hn::Set(di, LaneBlock::kSteps))), refreshAt), di,
             block.refreshAt + first);
}

// At the block's end: the group's z back to the block, its passed tests added to iter (and,
// with cycle detection, its saved values moved on for the lanes in goingOn, as bits of the
// block's lanes); returns the lanes that reached depth.
template <bool kCycles, class DD, int kHalves>
HWY_INLINE uint64_t storeGroup(const Group<DD, kHalves>& group, LaneBlock& block, int first, uint64_t goingOn) {
  using DF = GroupFloats<DD, kHalves>;
  const DF df;
  const hn::Rebind<int32_t, DF> di;
  const auto zr = current<kHalves>(group.zr, block.zr + first);
  const auto zi = current<kHalves>(group.zi, block.zi + first);
  if constexpr (kHalves == 1) {
    hn::StoreU(zr, df, block.zr + first);
    hn::StoreU(zi, df, block.zi + first);
  }
  const auto iter = hn::Add(hn::LoadU(di, block.iter + first), hn::LoadU(di, block.passed + first));
  hn::StoreU(iter, di, block.iter + first);
  const auto reachedDepth = hn::Gt(iter, hn::Set(di, block.depth - 1));
  if (kCycles) {
    uint8_t goingOnBits[8] = {};
    for (int i = 0; 8 * i < static_cast<int>(hn::MaxLanes(di)); ++i) {
      goingOnBits[i] = static_cast<uint8_t>(goingOn >> (first + 8 * i));
    }
    refreshSaved<DF>(block, first, zr, zi, iter,
                     hn::AndNot(reachedDepth, hn::LoadMaskBits(di, goingOnBits)));
  }
  return uint64_t{laneBits(di, reachedDepth)} << first;
}

// One step of every group; returns the lanes whose test passed. On AVX-512 the loop is
// unrolled, so that with 32 vector registers every group's lanes stay in registers through
// the block (the compiler by itself left the cycle check's groups in memory), and groups step
// two by two, their midpoints tested together. Elsewhere the compiler decides; on AVX2 and
// SSE4, with 16 registers, the groups take turns in memory, which spills less than the
// unrolled step.
template <class DD, int kHalves, int kGroups, bool kWatchSubnormals, bool kCycles>
HWY_INLINE uint64_t stepGroups(DD dd, std::array<Group<DD, kHalves>, kGroups>& groups, LaneBlock& block,
                               hn::Vec<DD>& smallest) {
  constexpr int kN = static_cast<int>(hn::MaxLanes(GroupFloats<DD, kHalves>()));
  uint64_t pass = 0;
#if HWY_TARGET == HWY_AVX3
  if constexpr (kHalves == 1) {
#pragma GCC unroll 8
    for (int g = 0; g + 1 < kGroups; g += 2) {
      pass |= stepTwoGroups<DD, kWatchSubnormals, kCycles>(dd, groups[g], groups[g + 1], block, g * kN, smallest);
    }
    if constexpr (kGroups % 2 != 0) {
      pass |= stepGroup<DD, kHalves, kWatchSubnormals, kCycles>(dd, groups[kGroups - 1], block, (kGroups - 1) * kN,
                                                                smallest);
    }
    return pass;
  }
#endif
  for (int g = 0; g < kGroups; ++g) {
    pass |= stepGroup<DD, kHalves, kWatchSubnormals, kCycles>(dd, groups[g], block, g * kN, smallest);
  }
  return pass;
}

// kGroups groups of kHalves vectors of DD lanes (lanes 0 .. kGroups * kHalves * lanes - 1) run
// kSteps steps; a lane leaves at its first failed test. With kCycles, a lane cycled if it
// arrived on its saved value after a passed test: an orbit that did repeats the tests it
// passed since and never fails, so those are the lanes that arrived at some step and are
// alive at the end.
template <class DD, int kHalves, int kGroups, int kSteps, bool kWatchSubnormals, bool kCycles>
HWY_NOINLINE uint64_t runGroups(LaneBlock& block) {
  const DD dd;
  constexpr int kN = static_cast<int>(hn::MaxLanes(GroupFloats<DD, kHalves>()));
  static_assert(kGroups * kN <= LaneBlock::kMaxLanes);
  auto groups = loadGroups<DD, kHalves>(block, kSteps, std::make_integer_sequence<int, kGroups>{});
  constexpr uint64_t kGroupLanes = (uint64_t{1} << (kGroups * kN)) - 1;
  uint64_t alive = kGroupLanes;
  auto smallest = hn::Set(dd, HUGE_VAL);
  for (int step = 0; step < kSteps; ++step) {
    retireFailedLanes(block.passed, alive,
                      stepGroups<DD, kHalves, kGroups, kWatchSubnormals, kCycles>(dd, groups, block, smallest), step);
    // Once every lane has failed, the rest of the block would change nothing.
    if (alive == 0) break;
  }

  uint64_t cycled = 0;
  if (kCycles) {
    const hn::RebindToUnsigned<GroupFloats<DD, kHalves>> du;
    for (int g = 0; g < kGroups; ++g) {
      cycled |= uint64_t{laneBits(du, hn::Eq(groups[g].unlike, hn::Zero(du)))} << (g * kN);
    }
    cycled &= alive;
  }
  const uint64_t inexact = kWatchSubnormals ? nearSubnormals(dd, smallest, kGroups * kHalves) & kGroupLanes : 0;
  // Lanes whose values are right and go on (not failed, cycled or reached depth yet).
  const uint64_t goingOn = alive & ~cycled & ~inexact;
  uint64_t due = 0;
  for (int g = 0; g < kGroups; ++g) due |= storeGroup<kCycles>(groups[g], block, g * kN, goingOn);
  block.inexact = inexact;
  block.cycled = cycled;
  return (~alive & kGroupLanes) | inexact | cycled | due;
}

// Picks the instance for the number of groups that covers the lanes in use, up to kLanes.
template <class DD, int kHalves, int kLanes, int kSteps, bool kWatchSubnormals, bool kCycles, int kGroups = 1>
HWY_INLINE uint64_t runCovering(LaneBlock& block) {
  constexpr int kN = static_cast<int>(hn::MaxLanes(GroupFloats<DD, kHalves>()));
  if constexpr (kGroups * kN < kLanes) {
    if (4 * block.quads > kGroups * kN) {
      return runCovering<DD, kHalves, kLanes, kSteps, kWatchSubnormals, kCycles, kGroups + 1>(block);
    }
  }
  return runGroups<DD, kHalves, kGroups, kSteps, kWatchSubnormals, kCycles>(block);
}

template <bool kWatchSubnormals, bool kCycles>
HWY_INLINE uint64_t runShape(LaneBlock& block) {
  if (block.quads <= LaneBlock::kTailQuads) {
    constexpr int kTailLanes = 4 * LaneBlock::kTailQuads;
    if (block.steps == LaneBlock::kTailSteps) {
      return runCovering<TailDoubles, 1, kTailLanes, LaneBlock::kTailSteps, kWatchSubnormals, kCycles>(block);
    }
    return runCovering<TailDoubles, 1, kTailLanes, LaneBlock::kSteps, kWatchSubnormals, kCycles>(block);
  }
  // Blocks of more lanes always run kSteps steps: a constant count compiles to a tighter loop.
  return runCovering<Doubles, kPairedHalves, kTargetLanes, LaneBlock::kSteps, kWatchSubnormals, kCycles>(block);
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
