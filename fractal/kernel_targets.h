// The block functions built for particular instruction sets, one file each. A block may
// be called only when the processor supports its instruction set (see kernel_registry).
#pragma once

#include <cstdint>

#include "fractal/lane_engine.h"

#if defined(__x86_64__) || defined(_M_X64)
#define APFEL_X86_KERNELS 1
#else
#define APFEL_X86_KERNELS 0
#endif

namespace apfel {

#if APFEL_X86_KERNELS
uint32_t sse2Block(LaneBlock& block);  // x86-64 baseline
uint32_t avx2Block(LaneBlock& block);  // needs AVX2
#endif

}  // namespace apfel
