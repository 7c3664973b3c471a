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

// The lanes (bit per lane) that have reached depth, or with cycle detection end on their
// saved value or are due to move it on.
template <int kRun>
uint32_t dueLanes(LaneBlock& block, const __m128* zr, const __m128* zi) {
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
  if (block.detectCycles != 0) {
    for (int q = 0; q < kRun; ++q) {
      // Bit for bit: integer comparison of the binary32 patterns.
      const __m128i sameRe = _mm_cmpeq_epi32(_mm_castps_si128(zr[q]), _mm_load_si128(reinterpret_cast<const __m128i*>(block.savedRe + 4 * q)));
      const __m128i sameIm = _mm_cmpeq_epi32(_mm_castps_si128(zi[q]), _mm_load_si128(reinterpret_cast<const __m128i*>(block.savedIm + 4 * q)));
      due |= static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(_mm_and_si128(sameRe, sameIm)))) << (4 * q);
    }
  }
  return due;
}

// Each quad of four lanes keeps z as four binary32 values and widens them for the step:
// the products of binary32 values are exact in binary64, 2 zr zi too, so t.im and the
// escape test come out right from binary64 alone, and t.re does unless its binary64 value
// is a binary32 midpoint or lies in the binary32 subnormal range, which the block reports.
// The sums t + c of two binary32 values are rounded once in binary32 lanes. Only the
// first kRun quads are in use.
template <int kRun, bool kWatchSubnormals>
uint32_t runBlock(LaneBlock& block) {
  const __m256d bound = _mm256_set1_pd(kEscapeBound);
  const __m256d two = _mm256_set1_pd(2.0);
  __m128 zr[kRun];
  __m128 zi[kRun];
  for (int q = 0; q < kRun; ++q) {
    zr[q] = _mm_load_ps(block.zr + 4 * q);
    zi[q] = _mm_load_ps(block.zi + 4 * q);
    _mm_store_ps(block.startRe + 4 * q, zr[q]);
    _mm_store_ps(block.startIm + 4 * q, zi[q]);
  }
  for (int o = 0; o < (kRun + 1) / 2; ++o) store8(block.passed + 8 * o, _mm256_set1_epi32(LaneBlock::kSteps));
  // Per quad, the smallest low word of t.re's binary64 pattern shifted left by 3, which is
  // INT32_MIN exactly for a binary32 midpoint (round bit set, the 28 bits below it clear);
  // shared by the quads, per lane position, the smallest squared modulus.
  __m256i roundBits[kRun];
  for (int q = 0; q < kRun; ++q) roundBits[q] = _mm256_set1_epi32(INT32_MAX);
  __m256d smallest = _mm256_set1_pd(INFINITY);
  constexpr uint32_t kRunLanes = (uint32_t{1} << (4 * kRun)) - 1;
  uint32_t alive = kRunLanes;
  for (int step = 0; step < LaneBlock::kSteps; ++step) {
    uint32_t pass = 0;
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
    }
    // A lane that failed keeps iterating on garbage; only its first failure counts.
    uint32_t died = alive & ~pass;
    if (died != 0) {
      alive &= pass;
      do {
        block.passed[__builtin_ctz(died)] = step;
        died &= died - 1;
      } while (died != 0);
    }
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
  return (~alive & kRunLanes) | block.inexact | dueLanes<kRun>(block, zr, zi);
}

template <int kRun>
uint32_t runQuads(LaneBlock& block) {
  return block.subnormalRisk != 0 ? runBlock<kRun, true>(block) : runBlock<kRun, false>(block);
}

}  // namespace

uint32_t avx2Block(LaneBlock& block) {
  static_assert(kQuads == 6);
  switch (block.quads) {
    case 1: return runQuads<1>(block);
    case 2: return runQuads<2>(block);
    case 3: return runQuads<3>(block);
    case 4: return runQuads<4>(block);
    case 5: return runQuads<5>(block);
    default: return runQuads<6>(block);
  }
}

}  // namespace apfel

#endif
