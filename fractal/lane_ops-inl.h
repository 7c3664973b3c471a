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

// Lane retirement, at the end of a step inside a block: the lanes still alive that did
// not pass this step's test leave the block, each recording in `passed` the tests it passed
// before. A lane that left goes on iterating on whatever its values become; only its first
// failure counts.
template <class Bits>
HWY_INLINE void retireFailedLanes(int32_t* passed, Bits& alive, Bits pass, int step) {
  Bits died = alive & ~pass;
  if (died == 0) return;
  alive &= pass;
  do {
    passed[hwy::Num0BitsBelowLS1Bit_Nonzero64(died)] = step;
    died &= died - 1;
  } while (died != 0);
}

}  // namespace apfel::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif  // per-target include guard
