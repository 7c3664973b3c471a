// The options that the viewer and apfel-render share: how the rows of a picture are
// computed (they change the time taken, never a pixel).
#pragma once

#include "fractal/kernel_registry.h"

namespace apfel {

struct ComputeOptions {
  const KernelInfo* kernel = nullptr;  // computes the rows; parseProgramArguments sets the "auto" one
  int threads = 1;  // at least 1; parseProgramArguments sets one per processor core
};

// One thread per core the system reports, at least one.
int defaultThreadCount();

}  // namespace apfel
