// NOT EXACT: products rounded to binary32. The same loop as the exact block without its
// rounding rules, in the same lane type, per instruction set.
#undef HWY_TARGET_INCLUDE
// foreach_target.h includes this path again for each further target, so the block is compiled once
// per instruction set, each copy in its own HWY_NAMESPACE.
#define HWY_TARGET_INCLUDE "bench/binary32_block.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <hwy/highway.h>

#include <cstdint>
#include <vector>

#include "bench/binary32_block.h"
#include "fractal/lane_ops-inl.h"
#include "fractal/lane_targets.h"

HWY_BEFORE_NAMESPACE();
namespace apfel::bench::HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;
using apfel::HWY_NAMESPACE::laneBits;
using apfel::HWY_NAMESPACE::retireFailedLanes;

// Lanes of binary32 values, at most 16: the block's 48 lanes are a whole number of them.
using Floats = hn::CappedTag<float, 16>;

template <int kGroups>
HWY_NOINLINE uint64_t runGroups(Binary32Lanes& lanes) {
  const Floats d;
  constexpr int kN = static_cast<int>(hn::MaxLanes(d));
  static_assert(kGroups * kN <= Binary32Lanes::kLanes);
  using V = hn::Vec<Floats>;
  V zr[kGroups], zi[kGroups];
  for (int g = 0; g < kGroups; ++g) {
    zr[g] = hn::LoadU(d, lanes.zr + g * kN);
    zi[g] = hn::LoadU(d, lanes.zi + g * kN);
  }
  // A lane that fails no test keeps this value, the full 16 steps.
  for (int32_t& passed : lanes.passed) passed = Binary32Lanes::kSteps;
  const V four = hn::Set(d, 4.0f);
  // One bit per lane held in the vectors: 3 groups of 8 lanes give the low 24 bits. The shift is
  // at most 48, so it stays inside 64 bits.
  constexpr uint64_t kGroupLanes = (uint64_t{1} << (kGroups * kN)) - 1;
  uint64_t alive = kGroupLanes;
  for (int step = 0; step < Binary32Lanes::kSteps; ++step) {
    uint64_t pass = 0;
    for (int g = 0; g < kGroups; ++g) {
      const V rr = hn::Mul(zr[g], zr[g]);
      const V ii = hn::Mul(zi[g], zi[g]);
      const V ri = hn::Mul(zr[g], zi[g]);
      // Tests z as it was before this step's update, so step 0 judges the z passed in. A NaN
      // compares as not less, so lanes idled with NaN fail.
      pass |= uint64_t{laneBits(d, hn::Lt(hn::Add(rr, ii), four))} << (g * kN);
      zr[g] = hn::Add(hn::Sub(rr, ii), hn::LoadU(d, lanes.cr + g * kN));
      zi[g] = hn::Add(hn::Add(ri, ri), hn::LoadU(d, lanes.ci + g * kN));
    }
    retireFailedLanes(lanes.passed, alive, pass, step);
  }
  // Surviving lanes resume from this z when the caller runs the block again.
  for (int g = 0; g < kGroups; ++g) {
    hn::StoreU(zr[g], d, lanes.zr + g * kN);
    hn::StoreU(zi[g], d, lanes.zi + g * kN);
  }
  // The complement also sets the bits above the last group, which belong to no lane here; the mask
  // clears them.
  return ~alive & kGroupLanes;
}

template <int kGroups = 1>
HWY_INLINE uint64_t runCovering(Binary32Lanes& lanes, int groups) {
  if constexpr (kGroups * static_cast<int>(hn::MaxLanes(Floats())) < Binary32Lanes::kLanes) {
    // Turns the run-time count into a template argument, one group more per call; the recursion
    // ends once the groups cover all 48 lanes.
    if (groups > kGroups) return runCovering<kGroups + 1>(lanes, groups);
  }
  return runGroups<kGroups>(lanes);
}

uint64_t binary32Block(Binary32Lanes& lanes) {
  constexpr int kN = static_cast<int>(hn::MaxLanes(Floats()));
  // Rounds up to whole vectors: 17 lanes in use with 8 per vector give 24 / 8 = 3 groups.
  return runCovering(lanes, (lanes.inUse + kN - 1) / kN);
}

int binary32Kernel(const RowsRequest& request, std::span<int16_t> counts) {
  return binary32Row(request, counts, binary32Block);
}

}  // namespace

Binary32Target binary32Target() { return {HWY_TARGET, binary32Kernel}; }

}  // namespace apfel::bench::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

namespace apfel::bench {

std::span<const Binary32Target> binary32Targets() {
  // Sits under HWY_ONCE because the list spans all targets and must be defined once.
  static constexpr Binary32Target (*const kEntries[])() = {APFEL_COMPILED_TARGETS(binary32Target)};
  static const std::vector<Binary32Target> list = compiledEntries(kEntries);
  return list;
}

}  // namespace apfel::bench

#endif  // HWY_ONCE
