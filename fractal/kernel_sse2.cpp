// The block in SSE2 lanes, the instruction set every x86-64 processor has.
#include "fractal/kernel_targets.h"

#if APFEL_X86_KERNELS

#include <emmintrin.h>

#include <cstdint>

#include "fractal/exact_round.h"

namespace apfel {
namespace {

constexpr int kPairs = LaneBlock::kLanes / 2;

__m128 loadPair(const float* p) {
  return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

void storePair(float* p, __m128 v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_castps_si128(v)); }

// The same steps as the AVX2 block, two lanes at a time: z kept in binary32, widened for
// the exact products, t.re checked for binary32 midpoints and the subnormal range.
template <bool kCycles>
uint32_t runPairs(LaneBlock& block) {
  const __m128d bound = _mm_set1_pd(kEscapeBound);
  const __m128d two = _mm_set1_pd(2.0);
  const __m128i roundMask = _mm_set_epi32(0, 0x1FFFFFFF, 0, 0x1FFFFFFF);
  const __m128i midpoint = _mm_set_epi32(-1, 0x10000000, -1, 0x10000000);
  const int pairs = 2 * block.quads;
  const uint32_t lanesInUse = (uint32_t{1} << (2 * pairs)) - 1;
  __m128 zr[kPairs];
  __m128 zi[kPairs];
  for (int p = 0; p < pairs; ++p) {
    zr[p] = loadPair(block.zr + 2 * p);
    zi[p] = loadPair(block.zi + 2 * p);
    storePair(block.startRe + 2 * p, zr[p]);
    storePair(block.startIm + 2 * p, zi[p]);
  }
  for (int32_t& passed : block.passed) passed = block.steps;
  // Shared by the pairs, per lane position: the smallest squared modulus and whether t.re
  // met a midpoint.
  __m128d smallest = _mm_set1_pd(INFINITY);
  __m128i midpoints = _mm_setzero_si128();
  uint32_t alive = lanesInUse;
  uint32_t cycled = 0;
  for (int step = 0; step < block.steps; ++step) {
    uint32_t pass = 0;
    uint32_t arrived = 0;
    for (int p = 0; p < pairs; ++p) {
      const __m128d xr = _mm_cvtps_pd(zr[p]);
      const __m128d xi = _mm_cvtps_pd(zi[p]);
      const __m128d rr = _mm_mul_pd(xr, xr);
      const __m128d ii = _mm_mul_pd(xi, xi);
      const __m128d e = _mm_add_pd(rr, ii);
      pass |= static_cast<uint32_t>(_mm_movemask_pd(_mm_cmplt_pd(e, bound))) << (2 * p);
      smallest = _mm_min_pd(e, smallest);
      const __m128d re = _mm_sub_pd(rr, ii);
      midpoints = _mm_or_si128(
          midpoints, _mm_cmpeq_epi32(_mm_and_si128(_mm_castpd_si128(re), roundMask), midpoint));
      const __m128d im = _mm_mul_pd(_mm_mul_pd(xr, xi), two);
      zr[p] = _mm_add_ps(_mm_cvtpd_ps(re), loadPair(block.cr + 2 * p));
      zi[p] = _mm_add_ps(_mm_cvtpd_ps(im), loadPair(block.ci + 2 * p));
      if (kCycles) {
        // The saved values are read from memory: sixteen registers hold little more than z.
        const __m128i savedRe = _mm_castps_si128(loadPair(block.savedRe + 2 * p));
        const __m128i savedIm = _mm_castps_si128(loadPair(block.savedIm + 2 * p));
        const __m128i same = _mm_and_si128(_mm_cmpeq_epi32(_mm_castps_si128(zr[p]), savedRe),
                                           _mm_cmpeq_epi32(_mm_castps_si128(zi[p]), savedIm));
        arrived |= (static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(same))) & 3u) << (2 * p);
      }
    }
    retireFailedLanes(block.passed, alive, pass, step);
    if (kCycles) cycled |= arrived & alive;
  }
  for (int p = 0; p < pairs; ++p) {
    storePair(block.zr + 2 * p, zr[p]);
    storePair(block.zi + 2 * p, zi[p]);
  }
  alignas(16) double smallestSum[2];
  alignas(16) int32_t midpointWords[4];
  _mm_store_pd(smallestSum, smallest);
  _mm_store_si128(reinterpret_cast<__m128i*>(midpointWords), midpoints);
  uint32_t positions = 0;
  for (int j = 0; j < 2; ++j) {
    if (smallestSum[j] < kSubnormalRisk || midpointWords[2 * j] != 0) positions |= 1u << j;
  }
  block.inexact = positions * 0x555555u;
  block.cycled = cycled;
  return finishLanes(block, (~alive & lanesInUse) | block.inexact | cycled);
}

}  // namespace

uint32_t sse2Block(LaneBlock& block) {
  return block.detectCycles != 0 ? runPairs<true>(block) : runPairs<false>(block);
}

}  // namespace apfel

#endif
