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

__m256i load8(const int32_t* p) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(p)); }
void store8(int32_t* p, __m256i v) { _mm256_store_si256(reinterpret_cast<__m256i*>(p), v); }

// The lanes (bit per lane) that have reached depth, or with cycle detection are due to move
// their saved value on.
template <int kRun>
uint32_t dueLanes(LaneBlock& block) {
  const __m256i lastBeforeDepth = _mm256_set1_epi32(block.depth - 1);
  uint32_t due = 0;
  for (int o = 0; o < (kRun + 1) / 2; ++o) {
    const __m256i iter = _mm256_add_epi32(load8(block.iter + 8 * o), load8(block.passed + 8 * o));
    store8(block.iter + 8 * o, iter);
    __m256i lanes = _mm256_cmpgt_epi32(iter, lastBeforeDepth);
    if (block.detectCycles != 0) {
      const __m256i refresh = _mm256_sub_epi32(load8(block.refreshAt + 8 * o), _mm256_set1_epi32(1));
      lanes = _mm256_or_si256(lanes, _mm256_cmpgt_epi32(iter, refresh));
    }
    due |= static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(lanes))) << (8 * o);
  }
  return due;
}

// Each quad of four lanes keeps z as four binary32 values and widens them for the step:
// the products of binary32 values are exact in binary64, 2 zr zi too, so t.im and the
// escape test come out right from binary64 alone, and t.re does unless its binary64 value
// is a binary32 midpoint or lies in the binary32 subnormal range, which the block reports.
// The sums t + c of two binary32 values are rounded once in binary32 lanes. Only the
// first kRun quads are in use.
template <int kRun, bool kWatchSubnormals, bool kCycles>
uint32_t runBlock(LaneBlock& block) {
  const __m256d bound = _mm256_set1_pd(kEscapeBound);
  const __m256d two = _mm256_set1_pd(2.0);
  __m128 zr[kRun];
  __m128 zi[kRun];
  __m128i savedRe[kRun];
  __m128i savedIm[kRun];
  for (int q = 0; q < kRun; ++q) {
    if (kCycles) {
      savedRe[q] = _mm_load_si128(reinterpret_cast<const __m128i*>(block.savedRe + 4 * q));
      savedIm[q] = _mm_load_si128(reinterpret_cast<const __m128i*>(block.savedIm + 4 * q));
    }
    zr[q] = _mm_load_ps(block.zr + 4 * q);
    zi[q] = _mm_load_ps(block.zi + 4 * q);
    _mm_store_ps(block.startRe + 4 * q, zr[q]);
    _mm_store_ps(block.startIm + 4 * q, zi[q]);
  }
  // Blocks of all lanes always run kSteps steps: a constant count compiles to a tighter loop.
  constexpr int kBlockSteps = LaneBlock::kSteps;
  for (int o = 0; o < (kRun + 1) / 2; ++o) store8(block.passed + 8 * o, _mm256_set1_epi32(kBlockSteps));
  // Per quad, the smallest low word of t.re's binary64 pattern shifted left by 3, which is
  // INT32_MIN exactly for a binary32 midpoint (round bit set, the 28 bits below it clear);
  // shared by the quads, per lane position, the smallest squared modulus.
  __m256i roundBits[kRun];
  for (int q = 0; q < kRun; ++q) roundBits[q] = _mm256_set1_epi32(INT32_MAX);
  __m256d smallest = _mm256_set1_pd(INFINITY);
  constexpr uint32_t kRunLanes = (uint32_t{1} << (4 * kRun)) - 1;
  uint32_t alive = kRunLanes;
  uint32_t cycled = 0;
  for (int step = 0; step < kBlockSteps; ++step) {
    uint32_t pass = 0;
    uint32_t arrived = 0;
    for (int q = 0; q < kRun; ++q) {
      const __m256d xr = _mm256_cvtps_pd(zr[q]);
      const __m256d xi = _mm256_cvtps_pd(zi[q]);
      const __m256d rr = _mm256_mul_pd(xr, xr);
      const __m256d ii = _mm256_mul_pd(xi, xi);
      const __m256d e = _mm256_add_pd(rr, ii);
      pass |= static_cast<uint32_t>(_mm256_movemask_pd(_mm256_cmp_pd(e, bound, _CMP_LT_OQ))) << (4 * q);
      if (kWatchSubnormals) smallest = _mm256_min_pd(e, smallest);
      const __m256d re = _mm256_sub_pd(rr, ii);
      roundBits[q] = _mm256_min_epi32(roundBits[q], _mm256_slli_epi32(_mm256_castpd_si256(re), 3));
      const __m256d ri = _mm256_mul_pd(xr, xi);
      __m128 ti;
      if (kWatchSubnormals) {
        ti = _mm256_cvtpd_ps(_mm256_mul_pd(ri, two));
      } else {
        // Away from the subnormal range, doubling commutes with the rounding.
        ti = _mm256_cvtpd_ps(ri);
        ti = _mm_add_ps(ti, ti);
      }
      zr[q] = _mm_add_ps(_mm256_cvtpd_ps(re), _mm_load_ps(block.cr + 4 * q));
      zi[q] = _mm_add_ps(ti, _mm_load_ps(block.ci + 4 * q));
      if (kCycles) {
        // Bit for bit: integer comparison of the binary32 patterns.
        const __m128i same = _mm_and_si128(_mm_cmpeq_epi32(_mm_castps_si128(zr[q]), savedRe[q]),
                                           _mm_cmpeq_epi32(_mm_castps_si128(zi[q]), savedIm[q]));
        arrived |= static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(same))) << (4 * q);
      }
    }
    // A lane that failed keeps iterating on garbage; only its first failure counts.
    retireFailedLanes(block.passed, alive, pass, step);
    // Only a step after a passed test counts.
    if (kCycles) cycled |= arrived & alive;
  }
  for (int q = 0; q < kRun; ++q) {
    _mm_store_ps(block.zr + 4 * q, zr[q]);
    _mm_store_ps(block.zi + 4 * q, zi[q]);
  }
  uint32_t inexact = 0;
  const __m256i midpoint = _mm256_set1_epi64x(0x80000000);
  const __m256i lowWord = _mm256_set1_epi64x(0xFFFFFFFF);
  for (int q = 0; q < kRun; ++q) {
    const __m256i hit = _mm256_cmpeq_epi64(_mm256_and_si256(roundBits[q], lowWord), midpoint);
    inexact |= static_cast<uint32_t>(_mm256_movemask_pd(_mm256_castsi256_pd(hit))) << (4 * q);
  }
  if (kWatchSubnormals) {
    // A lane position that came near the subnormal range marks that position in every quad.
    const uint32_t positions = static_cast<uint32_t>(
        _mm256_movemask_pd(_mm256_cmp_pd(smallest, _mm256_set1_pd(kSubnormalRisk), _CMP_LT_OQ)));
    inexact |= positions * 0x111111u;
  }
  block.inexact = inexact;
  block.cycled = cycled;
  return (~alive & kRunLanes) | inexact | cycled | dueLanes<kRun>(block);
}

// A row's last four lanes, as two pairs in 128-bit registers: nothing else waits for them,
// so the step's latency counts, and the narrow conversions are the quicker ones.
template <bool kWatchSubnormals, bool kCycles>
uint32_t runTail(LaneBlock& block) {
  constexpr int kPairs = 2;
  const __m128d bound = _mm_set1_pd(kEscapeBound);
  const __m128d two = _mm_set1_pd(2.0);
  const auto loadPair = [](const float* p) {
    return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
  };
  const auto storePair = [](float* p, __m128 v) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_castps_si128(v));
  };
  __m128 zr[kPairs];
  __m128 zi[kPairs];
  __m128 cr[kPairs];
  __m128 ci[kPairs];
  __m128i savedRe[kPairs];
  __m128i savedIm[kPairs];
  __m128i roundBits[kPairs];
  for (int p = 0; p < kPairs; ++p) {
    zr[p] = loadPair(block.zr + 2 * p);
    zi[p] = loadPair(block.zi + 2 * p);
    cr[p] = loadPair(block.cr + 2 * p);
    ci[p] = loadPair(block.ci + 2 * p);
    storePair(block.startRe + 2 * p, zr[p]);
    storePair(block.startIm + 2 * p, zi[p]);
    savedRe[p] = _mm_castps_si128(loadPair(block.savedRe + 2 * p));
    savedIm[p] = _mm_castps_si128(loadPair(block.savedIm + 2 * p));
    roundBits[p] = _mm_set1_epi32(INT32_MAX);
  }
  store8(block.passed, _mm256_set1_epi32(block.steps));
  __m128d smallest = _mm_set1_pd(INFINITY);
  constexpr uint32_t kTailLanes = 0xFu;
  uint32_t alive = kTailLanes;
  uint32_t cycled = 0;
  for (int step = 0; step < block.steps; ++step) {
    uint32_t pass = 0;
    uint32_t arrived = 0;
    for (int p = 0; p < kPairs; ++p) {
      const __m128d xr = _mm_cvtps_pd(zr[p]);
      const __m128d xi = _mm_cvtps_pd(zi[p]);
      const __m128d rr = _mm_mul_pd(xr, xr);
      const __m128d ii = _mm_mul_pd(xi, xi);
      const __m128d e = _mm_add_pd(rr, ii);
      pass |= static_cast<uint32_t>(_mm_movemask_pd(_mm_cmplt_pd(e, bound))) << (2 * p);
      if (kWatchSubnormals) smallest = _mm_min_pd(e, smallest);
      const __m128d re = _mm_sub_pd(rr, ii);
      roundBits[p] = _mm_min_epi32(roundBits[p], _mm_slli_epi32(_mm_castpd_si128(re), 3));
      const __m128d im = _mm_mul_pd(_mm_mul_pd(xr, xi), two);
      zr[p] = _mm_add_ps(_mm_cvtpd_ps(re), cr[p]);
      zi[p] = _mm_add_ps(_mm_cvtpd_ps(im), ci[p]);
      if (kCycles) {
        const __m128i same = _mm_and_si128(_mm_cmpeq_epi32(_mm_castps_si128(zr[p]), savedRe[p]),
                                           _mm_cmpeq_epi32(_mm_castps_si128(zi[p]), savedIm[p]));
        arrived |= (static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(same))) & 3u) << (2 * p);
      }
    }
    retireFailedLanes(block.passed, alive, pass, step);
    if (kCycles) cycled |= arrived & alive;
  }
  uint32_t inexact = 0;
  for (int p = 0; p < kPairs; ++p) {
    storePair(block.zr + 2 * p, zr[p]);
    storePair(block.zi + 2 * p, zi[p]);
    const __m128i hit = _mm_cmpeq_epi64(_mm_and_si128(roundBits[p], _mm_set1_epi64x(0xFFFFFFFF)),
                                        _mm_set1_epi64x(0x80000000));
    inexact |= static_cast<uint32_t>(_mm_movemask_pd(_mm_castsi128_pd(hit))) << (2 * p);
  }
  if (kWatchSubnormals) {
    const uint32_t positions =
        static_cast<uint32_t>(_mm_movemask_pd(_mm_cmplt_pd(smallest, _mm_set1_pd(kSubnormalRisk))));
    inexact |= positions * 0x5u;
  }
  block.inexact = inexact;
  block.cycled = cycled;
  return (~alive & kTailLanes) | inexact | cycled | dueLanes<1>(block);
}

template <int kRun>
uint32_t runQuads(LaneBlock& block) {
  if (block.detectCycles != 0) {
    return block.subnormalRisk != 0 ? runBlock<kRun, true, true>(block) : runBlock<kRun, false, true>(block);
  }
  return block.subnormalRisk != 0 ? runBlock<kRun, true, false>(block) : runBlock<kRun, false, false>(block);
}

}  // namespace

uint32_t avx2Block(LaneBlock& block) {
  static_assert(kQuads == 6);
  switch (block.quads) {
    case 1:
      if (block.detectCycles != 0) {
        return block.subnormalRisk != 0 ? runTail<true, true>(block) : runTail<false, true>(block);
      }
      return block.subnormalRisk != 0 ? runTail<true, false>(block) : runTail<false, false>(block);
    case 2: return runQuads<2>(block);
    case 3: return runQuads<3>(block);
    case 4: return runQuads<4>(block);
    case 5: return runQuads<5>(block);
    default: return runQuads<6>(block);
  }
}

}  // namespace apfel

#endif
