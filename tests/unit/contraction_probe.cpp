/*
 * Compiles the same multiply-then-add for each Highway target, in float and in double, and gathers
 * the function pointers into one list. foreach_target.h includes the file named here once per
 * further target, so the path must stay this file's own.
 */
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "tests/unit/contraction_probe.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <hwy/highway.h>

#include <vector>

#include "fractal/lane_targets.h"
#include "tests/unit/contraction_probe.h"

HWY_BEFORE_NAMESPACE();
namespace apfel::HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;

template <class D, typename T>
HWY_NOINLINE T mulThenAdd(T a, T b, T c) {
  const D d;
  // Every lane holds the same operands, so lane 0 stands for the whole vector.
  return hn::GetLane(hn::Add(hn::Mul(hn::Set(d, a), hn::Set(d, b)), hn::Set(d, c)));
}

float binary32(float a, float b, float c) { return mulThenAdd<hn::CappedTag<float, 16>>(a, b, c); }
double binary64(double a, double b, double c) { return mulThenAdd<hn::CappedTag<double, 8>>(a, b, c); }

}  // namespace

ContractionProbe contractionProbe() { return {HWY_TARGET, binary32, binary64}; }

}  // namespace apfel::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace apfel {

// Built in one pass only, since the table names every target's entry.
std::vector<ContractionProbe> contractionProbes() {
  static constexpr ContractionProbe (*const kEntries[])() = {APFEL_COMPILED_TARGETS(contractionProbe)};
  return compiledEntries(kEntries);
}

}  // namespace apfel
#endif
