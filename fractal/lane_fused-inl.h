// The fused multiply-adds of the lane blocks, for products that are exact in the lane type
// only. Then a * b + c is rounded once whether the operation is fused or not, so a target
// with fused operations and one that forms the product and the sum apart (Highway's
// portable and SSE4 targets) give the same bits. With an inexact product they would not:
// the exact arithmetic uses no other fused form. Included from inside a file that
// foreach_target.h compiles once per instruction set.
#if defined(APFEL_FRACTAL_LANE_FUSED_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef APFEL_FRACTAL_LANE_FUSED_INL_H_
#undef APFEL_FRACTAL_LANE_FUSED_INL_H_
#else
#define APFEL_FRACTAL_LANE_FUSED_INL_H_
#endif

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace apfel::HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

// a * b + c, rounded once, for a product a * b that is exact.
template <class V>
HWY_INLINE V exactProductPlus(V a, V b, V c) {
  return hn::MulAdd(a, b, c);
}

// a * b - c, rounded once, for a product a * b that is exact.
template <class V>
HWY_INLINE V exactProductMinus(V a, V b, V c) {
  return hn::MulSub(a, b, c);
}

}  // namespace apfel::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif  // per-target include guard
