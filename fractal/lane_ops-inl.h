// Lane helpers of the blocks written over Highway's lane types: the block of the exact
// kernels and the benchmark's binary32 block. Included from inside a file that
// foreach_target.h compiles once per instruction set, so each target gets its own copy in
// its own namespace.
#if defined(APFEL_FRACTAL_LANE_OPS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef APFEL_FRACTAL_LANE_OPS_INL_H_
#undef APFEL_FRACTAL_LANE_OPS_INL_H_
#else
#define APFEL_FRACTAL_LANE_OPS_INL_H_
#endif

#include <hwy/highway.h>

#include <cstddef>
#include <cstdint>

HWY_BEFORE_NAMESPACE();
namespace apfel::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

// The lanes of a mask as bits, lane 0 lowest; at most 32 lanes.
template <class D>
HWY_INLINE uint32_t laneBits(D d, hn::Mask<D> mask) {
  static_assert(hn::MaxLanes(D()) <= 32);
  uint8_t bytes[8] = {};
  hn::StoreMaskBits(d, mask, bytes);
  return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
}

// Lane retirement. `passed` holds, per lane, the tests passed in the block before the first
// failing one; it starts at the block's step count, which a lane keeps while it passes
// every test. After the test of step `step` (given in every lane), a lane that fails it for
// the first time records the step; a lane that failed before keeps its smaller count. A
// lane that failed goes on iterating on whatever its values become; only its first failure
// counts.
template <class D>
HWY_INLINE void retireFailedLanes(hn::Mask<D> pass, hn::Vec<D> step, hn::Vec<D>& passed) {
  passed = hn::IfThenElse(pass, passed, hn::Min(passed, step));
}

// The lanes that have passed every test of the block so far, given its step count.
template <class D>
HWY_INLINE hn::Mask<D> stillAlive(hn::Vec<D> passed, hn::Vec<D> blockSteps) {
  return hn::Eq(passed, blockSteps);
}

}  // namespace apfel::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif  // per-target include guard
