// The block of the non-exact binary32 kernel: 24 lanes in three groups of eight.
#pragma once

#include <cstdint>

namespace apfel::bench {

struct Binary32Lanes {
  static constexpr int kLanes = 24;
  static constexpr int kSteps = 16;
  alignas(32) float zr[kLanes];
  alignas(32) float zi[kLanes];
  alignas(32) float cr[kLanes];
  alignas(32) float ci[kLanes];
  alignas(32) int32_t passed[kLanes];  // out: tests passed before the first failing one
  int32_t groups = 3;                  // in: lanes 0 .. 8 * groups - 1 are in use
};

// kSteps steps on the lanes in use, everything rounded to binary32; returns the lanes that
// failed a test. Needs AVX2.
uint32_t binary32Block(Binary32Lanes& lanes);

}  // namespace apfel::bench
