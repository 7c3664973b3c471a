/*
 * Turns the compiled targets into a list of named kernels and chooses the default among those the
 * processor supports. kernelsFor builds the list, and kernels() runs it once for this processor,
 * filters it and keeps the result in a static. The lookups read that one instance, so the spans
 * and pointers they return stay valid while the program runs.
 */
#include "fractal/kernel_registry.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

#include "fractal/lane_targets.h"

namespace apfel {
namespace {

// "<name>-nocycle" for a compiled target, kept for the life of the program.
const char* nocycleName(int64_t target) {
  // KernelInfo holds a bare pointer, so the strings need static storage; c_str() is taken only
  // once the list has stopped growing.
  static const auto names = [] {
    std::vector<std::pair<int64_t, std::string>> list;
    for (const TargetKernels& t : compiledTargets()) list.emplace_back(t.target, std::string(targetName(t.target)) + "-nocycle");
    return list;
  }();
  // The result is dereferenced unchecked: target must be one of compiledTargets().
  return std::find_if(names.begin(), names.end(), [&](const auto& entry) { return entry.first == target; })
      ->second.c_str();
}

struct Kernels {
  std::vector<KernelInfo> compiled;
  std::vector<KernelInfo> available;
  const KernelInfo* best = nullptr;
};

// Decided once, on first use.
const Kernels& kernels() {
  static const Kernels instance = [] {
    Kernels k;
    k.compiled = kernelsFor(supportedTargets());
    for (const KernelInfo& kernel : k.compiled) {
      if (kernel.lacking == nullptr) k.available.push_back(kernel);
    }
    // Runs after available is complete, because best points into it and a later push_back could
    // reallocate. The last match wins, which is the fastest.
    for (const KernelInfo& kernel : k.available) {
      if (kernel.detectsCycles) k.best = &kernel;
    }
    // Returning k elides or moves it, so the vector's buffer, and with it best, stays valid; a
    // copy would leave best dangling.
    return k;
  }();
  return instance;
}

}  // namespace

std::vector<KernelInfo> kernelsFor(int64_t supported) {
  std::vector<KernelInfo> list = {{"reference", referenceKernel, false}};
  const auto targets = compiledTargets();
  // From the portable target up to the best.
  for (auto target = targets.rbegin(); target != targets.rend(); ++target) {
    const char* lacking = (supported & target->target) != 0 ? nullptr : targetNeeds(target->target);
    for (const KernelInfo& kernel : kernelsOfTarget(*target, lacking)) list.push_back(kernel);
  }
  return list;
}

std::vector<KernelInfo> kernelsOfTarget(const TargetKernels& target, const char* lacking) {
  return {{targetName(target.target), target.withCycles, true, lacking},
          {nocycleName(target.target), target.withoutCycles, false, lacking}};
}

std::span<const KernelInfo> compiledKernels() { return kernels().compiled; }

std::span<const KernelInfo> availableKernels() { return kernels().available; }

const KernelInfo* findKernel(std::string_view name) {
  if (name == "auto") return kernels().best;
  for (const KernelInfo& kernel : availableKernels()) {
    if (name == kernel.name) return &kernel;
  }
  return nullptr;
}

Kernel bestKernel() { return kernels().best->kernel; }

}  // namespace apfel
