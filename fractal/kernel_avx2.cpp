// The block in AVX2 lanes. This file alone is built for AVX2, without fused multiply-add;
// it uses nothing but intrinsics so that no shared inline code is compiled for AVX2.
#include "fractal/kernel_targets.h"

#if APFEL_X86_KERNELS

#include <immintrin.h>

#include <cstdint>

#include "fractal/exact_round.h"

namespace apfel {
namespace {

constexpr int kQuads = LaneBlock::kLanes / 4;

}  // namespace

// Each quad of four lanes keeps z as four binary32 values and widens them for the step:
// the products of binary32 values are exact in binary64, 2 zr zi too, so t.im and the
// escape test come out right from binary64 alone, and t.re does unless its binary64 value
// is a binary32 midpoint or tiny, which the block reports. The sums t + c of two binary32
// values are rounded once in binary32 lanes.
void avx2Block(LaneBlock& block) {
  const __m256d bound = _mm256_set1_pd(kEscapeBound);
  __m128 zr[kQuads];
  __m128 zi[kQuads];
  __m256i fails[kQuads];
  for (int q = 0; q < kQuads; ++q) {
    zr[q] = _mm_load_ps(block.zr + 4 * q);
    zi[q] = _mm_load_ps(block.zi + 4 * q);
    fails[q] = _mm256_setzero_si256();
  }
  // Shared by the quads: the smallest squared modulus of each lane position, and the
  // smallest low word of t.re's binary64 pattern shifted left by 3, which is INT32_MIN
  // exactly for a midpoint (round bit set, the 28 bits below it clear).
  __m256d smallest = _mm256_set1_pd(INFINITY);
  __m256i roundBits = _mm256_set1_epi32(INT32_MAX);
  for (int step = 0; step < LaneBlock::kSteps; ++step) {
    for (int q = 0; q < kQuads; ++q) {
      const __m256d xr = _mm256_cvtps_pd(zr[q]);
      const __m256d xi = _mm256_cvtps_pd(zi[q]);
      const __m256d rr = _mm256_mul_pd(xr, xr);
      const __m256d ii = _mm256_mul_pd(xi, xi);
      const __m256d ri = _mm256_mul_pd(xr, xi);
      const __m256d e = _mm256_add_pd(rr, ii);
      // Unordered, so a lane that failed once (and holds a NaN since) fails again.
      const __m256d fail = _mm256_cmp_pd(e, bound, _CMP_NLT_UQ);
      fails[q] = _mm256_sub_epi64(fails[q], _mm256_castpd_si256(fail));
      smallest = _mm256_min_pd(e, smallest);  // a NaN in e leaves smallest as it is
      const __m256d re = _mm256_or_pd(_mm256_sub_pd(rr, ii), fail);
      roundBits = _mm256_min_epi32(roundBits, _mm256_slli_epi32(_mm256_castpd_si256(re), 3));
      const __m256d im = _mm256_add_pd(ri, ri);
      zr[q] = _mm_add_ps(_mm256_cvtpd_ps(re), _mm_load_ps(block.cr + 4 * q));
      zi[q] = _mm_add_ps(_mm256_cvtpd_ps(im), _mm_load_ps(block.ci + 4 * q));
    }
  }
  alignas(32) int64_t failCount[4];
  alignas(32) double smallestSum[4];
  alignas(32) int32_t roundWords[8];
  _mm256_store_pd(smallestSum, smallest);
  _mm256_store_si256(reinterpret_cast<__m256i*>(roundWords), roundBits);
  int32_t suspect[4];
  for (int j = 0; j < 4; ++j) {
    suspect[j] = smallestSum[j] < kSubnormalRisk || roundWords[2 * j] == INT32_MIN;
  }
  for (int q = 0; q < kQuads; ++q) {
    _mm_store_ps(block.zr + 4 * q, zr[q]);
    _mm_store_ps(block.zi + 4 * q, zi[q]);
    _mm256_store_si256(reinterpret_cast<__m256i*>(failCount), fails[q]);
    for (int j = 0; j < 4; ++j) {
      block.passed[4 * q + j] = LaneBlock::kSteps - static_cast<int32_t>(failCount[j]);
      block.inexact[4 * q + j] = suspect[j];
    }
  }
}

}  // namespace apfel

#endif
