#include "fractal/kernel_registry.h"

#include <array>
#include <cstddef>

#include "fractal/kernel_targets.h"
#include "fractal/lane_engine.h"

namespace apfel {
namespace {

template <BlockFunction block, bool detectCycles>
void lanes(const RowRequest& request, RowCounts counts) {
  laneRow(request, counts, block, detectCycles);
}

struct Candidate {
  KernelInfo info;
  bool (*supported)();
};

bool always() { return true; }

#if APFEL_X86_KERNELS
bool hasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}
#endif

constexpr Candidate kCandidates[] = {
    {{"reference", referenceRow, false}, always},
    {{"scalar", lanes<scalarBlock, true>, true}, always},
    {{"scalar-nocycle", lanes<scalarBlock, false>, false}, always},
#if APFEL_X86_KERNELS
    {{"sse2", lanes<sse2Block, true>, true}, always},
    {{"sse2-nocycle", lanes<sse2Block, false>, false}, always},
    {{"avx2", lanes<avx2Block, true>, true}, hasAvx2},
    {{"avx2-nocycle", lanes<avx2Block, false>, false}, hasAvx2},
#endif
};

constexpr std::size_t kCandidateCount = std::size(kCandidates);

struct Available {
  std::array<KernelInfo, kCandidateCount> kernels{};
  std::size_t count = 0;
  const KernelInfo* best = nullptr;
};

Available detect() {
  Available available;
  for (const Candidate& candidate : kCandidates) {
    if (!candidate.supported()) continue;
    available.kernels[available.count++] = candidate.info;
  }
  for (std::size_t i = 0; i < available.count; ++i) {
    if (available.kernels[i].detectsCycles) available.best = &available.kernels[i];
  }
  return available;
}

// Decided once, on first use.
const Available& available() {
  static const Available instance = detect();
  return instance;
}

}  // namespace

std::span<const KernelInfo> availableKernels() {
  return {available().kernels.data(), available().count};
}

const KernelInfo* findKernel(std::string_view name) {
  if (name == "auto") return available().best;
  for (const KernelInfo& kernel : availableKernels()) {
    if (name == kernel.name) return &kernel;
  }
  return nullptr;
}

RowKernel bestKernel() { return available().best->row; }

}  // namespace apfel
