// The kernels this processor can run, by name: "reference" is the straightforward scalar
// code; every other kernel gives the same count for every pixel, faster.
#pragma once

#include <span>
#include <string_view>

#include "fractal/kernel.h"

namespace apfel {

struct KernelInfo {
  const char* name;
  Kernel kernel;
  bool detectsCycles;
};

// Every kernel the processor supports, "reference" first, then from the slowest to the
// fastest; each fast kernel comes with cycle detection (plain name) and without it
// (name + "-nocycle").
std::span<const KernelInfo> availableKernels();

// The kernel of that name, or the best one for "auto"; nullptr for an unknown name or a
// kernel this processor cannot run.
const KernelInfo* findKernel(std::string_view name);

// The fastest kernel with cycle detection, chosen once from what the processor supports.
Kernel bestKernel();

}  // namespace apfel
