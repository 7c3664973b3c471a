// The row kernels this processor can run, by name: "reference" is the straightforward
// scalar code; every other kernel gives the same count for every pixel, faster.
#pragma once

#include <span>
#include <string_view>

#include "fractal/kernel.h"

namespace apfel {

// Several rows of one picture (the same z0, depth, xMin and step) computed together, so
// that the lanes left idle by one row's last, long pixels work on the next rows. Computes
// the rows from the first on, row i's counts into counts[i * kColumns ...] (counts holds
// at least requests.size() rows), and returns how many it completed: all, or fewer when a
// row has to be computed apart (one that could overflow, which is computed alone, first
// in its call, so that an "Overflow" arises exactly where it would row by row; or one of
// another picture). Returns at least 1 for a non-empty request.
using RowsKernel = int (*)(std::span<const RowRequest> requests, std::span<int16_t> counts);

struct KernelInfo {
  const char* name;
  RowKernel row;
  bool detectsCycles;
  RowsKernel rows;  // the same counts as row, for several rows at a time
};

// Every kernel the processor supports, "reference" first, then from the slowest to the
// fastest; each fast kernel comes with cycle detection (plain name) and without it
// (name + "-nocycle").
std::span<const KernelInfo> availableKernels();

// The kernel of that name, or the best one for "auto"; nullptr for an unknown name or a
// kernel this processor cannot run.
const KernelInfo* findKernel(std::string_view name);

// The fastest kernel with cycle detection, chosen once from what the processor supports.
RowKernel bestKernel();

}  // namespace apfel
