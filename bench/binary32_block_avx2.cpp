// Built for AVX2; intrinsics only. NOT EXACT: products rounded to binary32.
#include <immintrin.h>

#include "bench/binary32_block.h"
#include "fractal/lane_engine.h"

namespace apfel::bench {
namespace {

template <int kGroups>
uint32_t runGroups(Binary32Lanes& lanes) {
  const __m256 four = _mm256_set1_ps(4.0f);
  __m256 zr[kGroups];
  __m256 zi[kGroups];
  for (int g = 0; g < kGroups; ++g) {
    zr[g] = _mm256_load_ps(lanes.zr + 8 * g);
    zi[g] = _mm256_load_ps(lanes.zi + 8 * g);
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes.passed + 8 * g), _mm256_set1_epi32(Binary32Lanes::kSteps));
  }
  // Eight lanes to a vector, one bit each: two groups give 0xFFFF. Three groups need 24 bits, so
  // the shift stays below the width of uint32_t.
  constexpr uint32_t kInUse = (uint32_t{1} << (8 * kGroups)) - 1;
  uint32_t alive = kInUse;
  for (int step = 0; step < Binary32Lanes::kSteps; ++step) {
    uint32_t pass = 0;
    for (int g = 0; g < kGroups; ++g) {
      // All three products are taken before zr and zi change, since both new parts need the old z.
      const __m256 rr = _mm256_mul_ps(zr[g], zr[g]);
      const __m256 ii = _mm256_mul_ps(zi[g], zi[g]);
      const __m256 ri = _mm256_mul_ps(zr[g], zi[g]);
      // The ordered comparison is false for NaN, so such a lane counts as failed. Each group's
      // eight bits move to its own place: group 2 fills bits 16 to 23.
      pass |= static_cast<uint32_t>(_mm256_movemask_ps(_mm256_cmp_ps(_mm256_add_ps(rr, ii), four, _CMP_LT_OQ))) << (8 * g);
      zr[g] = _mm256_add_ps(_mm256_sub_ps(rr, ii), _mm256_load_ps(lanes.cr + 8 * g));
      zi[g] = _mm256_add_ps(_mm256_add_ps(ri, ri), _mm256_load_ps(lanes.ci + 8 * g));
    }
    retireFailedLanes(lanes.passed, alive, pass, step);
  }
  for (int g = 0; g < kGroups; ++g) {
    _mm256_store_ps(lanes.zr + 8 * g, zr[g]);
    _mm256_store_ps(lanes.zi + 8 * g, zi[g]);
  }
  // Masked because the complement also sets the bits above the last group.
  return ~alive & kInUse;
}

}  // namespace

uint32_t binary32Block(Binary32Lanes& lanes) {
  switch (lanes.groups) {
    case 1: return runGroups<1>(lanes);
    case 2: return runGroups<2>(lanes);
    default: return runGroups<3>(lanes);
  }
}

}  // namespace apfel::bench
