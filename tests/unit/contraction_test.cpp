// No multiplication and addition of the lane code is fused into one multiply-add, on any
// instruction set, although the targets' code may use such instructions. (In the exact
// block every product of binary32 values is exact in binary64, so a fused form would round
// the same; the rule guards the build's settings, which the binary32 and binary64 sums of
// these cases tell apart.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "tests/unit/contraction_probe.h"
#include "tests/unit/per_target.h"

namespace apfel {
namespace {

class Contraction : public PerTarget {};

template <typename T>
struct Case {
  T a, b, c, apart;  // apart: a * b rounded, then + c rounded
};

// Each case is rounded differently by a fused multiply-add.
template <typename T>
void checkCases(T (*probe)(T, T, T), std::initializer_list<Case<T>> cases) {
  for (const Case<T>& c : cases) {
    ASSERT_NE(std::fma(c.a, c.b, c.c), c.apart) << "the case must differ under a fused multiply-add";
    EXPECT_EQ(probe(c.a, c.b, c.c), c.apart) << std::hexfloat << c.a << " * " << c.b << " + " << c.c;
  }
}

TEST_P(Contraction, MultiplicationAndAdditionAreRoundedApart) {
  const std::vector<ContractionProbe> probes = contractionProbes();
  const auto probe = std::find_if(probes.begin(), probes.end(),
                                  [&](const ContractionProbe& p) { return p.target == target().target; });
  ASSERT_NE(probe, probes.end());
  checkCases<float>(probe->binary32, {
                                         {1.0f + 0x1p-13f, 1.0f - 0x1p-13f, -1.0f, 0.0f},     // fused: -2^-26
                                         {1.0f + 0x1p-12f, 1.0f + 0x1p-12f, -1.0f, 0x1p-11f},  // fused: 2^-11 + 2^-24
                                     });
  checkCases<double>(probe->binary64, {
                                          {1.0 + 0x1p-30, 1.0 - 0x1p-30, -1.0, 0.0},      // fused: -2^-60
                                          {1.0 + 0x1p-27, 1.0 + 0x1p-27, -1.0, 0x1p-26},  // fused: 2^-26 + 2^-54
                                      });
}

APFEL_FOR_EVERY_TARGET(Contraction);

}  // namespace
}  // namespace apfel
