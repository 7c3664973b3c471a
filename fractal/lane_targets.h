// The lane engine's block compiled for each instruction set (each a Highway target), with the
// kernels built on it. A target's block and kernels may be called only when the processor
// runs the target (see supportedTargets).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fractal/kernel.h"
#include "fractal/lane_engine.h"

namespace apfel {

struct TargetKernels {
  int64_t target;         // Highway's bit for the instruction set
  BlockFunction block;    // the block in this target's lanes
  int lanes;              // the lanes the kernels give the block
  Kernel withCycles;      // laneRows with this block, detecting cycles
  Kernel withoutCycles;   // and without
};

// Every compiled target, the best first, the portable one last (a build compiled for one
// target alone, as the web page's, has that one only).
std::span<const TargetKernels> compiledTargets();

// The targets this processor runs, as Highway's bits.
int64_t supportedTargets();

// The instruction set's common name: "avx512", "avx2", "sse4", "scalar" for the portable
// target, and so on.
const char* targetName(int64_t target);

// What a processor must have to run the target, e.g. "AVX-512 (F, VL, DQ, BW)".
const char* targetNeeds(int64_t target);

// The entry of every target a file that foreach_target.h compiles was compiled for, as the
// initializer of an array: FUNC of each target's namespace, a null pointer where a target
// is not compiled. Highway's own HWY_CHOOSE_TARGET_LIST exists only on the processors
// Highway dispatches on (1.0.3 has none for s390x); this one names every target of
// highway.h's HWY_CHOOSE_* (but PPC8, which 1.0.3 never compiles and names wrongly) on
// every processor, the portable fallback last. Use after <hwy/highway.h>, in HWY_ONCE.
#define APFEL_COMPILED_TARGETS(FUNC)                                                                   \
  HWY_CHOOSE_AVX3_DL(FUNC), HWY_CHOOSE_AVX3(FUNC), HWY_CHOOSE_AVX2(FUNC), HWY_CHOOSE_SSE4(FUNC),       \
      HWY_CHOOSE_SSSE3(FUNC), HWY_CHOOSE_SVE2_128(FUNC), HWY_CHOOSE_SVE_256(FUNC), HWY_CHOOSE_SVE2(FUNC), \
      HWY_CHOOSE_SVE(FUNC), HWY_CHOOSE_NEON(FUNC), HWY_CHOOSE_RVV(FUNC), HWY_CHOOSE_WASM_EMU256(FUNC), \
      HWY_CHOOSE_WASM(FUNC), HWY_CHOOSE_FALLBACK(FUNC)

// The entries of such a list (each a function giving the target's entry, or a null
// pointer): each compiled target once, the best (the lowest bit) first. Entry has the
// member target.
template <class Entry, std::size_t N>
std::vector<Entry> compiledEntries(Entry (*const (&entries)[N])()) {
  std::vector<Entry> list;
  for (const auto entry : entries) {
    if (entry == nullptr) continue;
    const Entry e = entry();
    if (std::none_of(list.begin(), list.end(), [&](const Entry& known) { return known.target == e.target; })) {
      list.push_back(e);
    }
  }
  std::sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) { return a.target < b.target; });
  return list;
}

}  // namespace apfel
