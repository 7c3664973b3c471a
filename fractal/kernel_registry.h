// The kernels of this build by name: "reference" is the straightforward scalar code; every
// other kernel gives the same count for every pixel, faster. There is one fast kernel per
// instruction set the build has (its common name: "avx512", "avx2", "sse4", "scalar" for
// the portable one, ...), with cycle detection, and with "-nocycle" after the name without.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "fractal/kernel.h"
#include "fractal/lane_targets.h"

namespace apfel {

struct KernelInfo {
  const char* name;
  Kernel kernel;
  bool detectsCycles;
  // What the processor lacks to run the kernel ("AVX-512 (F, VL, DQ, BW)"), or nullptr
  // when it runs it.
  const char* lacking = nullptr;
};

// The two kernels of one compiled target, named: with cycle detection, then without.
std::vector<KernelInfo> kernelsOfTarget(const TargetKernels& target, const char* lacking = nullptr);

// Every kernel of the build for a processor that runs the given instruction sets (as
// Highway's target bits): "reference" first, then from the slowest to the fastest.
std::vector<KernelInfo> kernelsFor(int64_t supportedTargets);

// kernelsFor this processor, decided once.
std::span<const KernelInfo> compiledKernels();

// Those of compiledKernels this processor runs.
std::span<const KernelInfo> availableKernels();

// The kernel of that name this processor runs, or the best one for "auto"; nullptr for an
// unknown name or a kernel this processor cannot run.
const KernelInfo* findKernel(std::string_view name);

// The fastest kernel with cycle detection this processor runs ("auto").
Kernel bestKernel();

}  // namespace apfel
