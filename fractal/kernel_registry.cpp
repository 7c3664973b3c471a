#include "fractal/kernel_registry.h"

#include <array>
#include <cstddef>

#include "fractal/kernel_targets.h"
#include "fractal/lane_engine.h"

namespace apfel {
namespace {

template <BlockFunction block, bool detectCycles>
int lanes(const RowsRequest& request, std::span<int16_t> counts) {
  return laneRows(request, counts, block, detectCycles);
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

template <BlockFunction block, bool detectCycles>
constexpr KernelInfo laneKernel(const char* name) {
  return {name, lanes<block, detectCycles>, detectCycles};
}

constexpr Candidate kCandidates[] = {
    {{"reference", referenceKernel, false}, always},
    {laneKernel<scalarBlock, true>("scalar"), always},
    {laneKernel<scalarBlock, false>("scalar-nocycle"), always},
#if APFEL_X86_KERNELS
    {laneKernel<sse2Block, true>("sse2"), always},
    {laneKernel<sse2Block, false>("sse2-nocycle"), always},
    {laneKernel<avx2Block, true>("avx2"), hasAvx2},
    {laneKernel<avx2Block, false>("avx2-nocycle"), hasAvx2},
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

Kernel bestKernel() { return available().best->kernel; }

}  // namespace apfel
