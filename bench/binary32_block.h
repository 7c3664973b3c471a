// The block of the non-exact binary32 kernel, written over Highway's lane types and
// compiled for each instruction set, with the kernel built on it.
#pragma once

#include <cstdint>
#include <span>

#include "fractal/kernel.h"

namespace apfel::bench {

struct Binary32Lanes {
  static constexpr int kLanes = 48;
  static constexpr int kSteps = 16;
  float zr[kLanes];
  float zi[kLanes];
  float cr[kLanes];
  float ci[kLanes];
  int32_t passed[kLanes];  // out: tests passed before the first failing one
  int inUse = kLanes;      // in: lanes 0 .. inUse - 1 are in use
};

// kSteps steps on the lanes in use (and at most the rest of the last vector), everything
// rounded to binary32; returns the lanes that failed a test.
using Binary32Block = uint64_t (*)(Binary32Lanes& lanes);

// The first row of the request with the block, as a Kernel; returns 1.
int binary32Row(const RowsRequest& request, std::span<int16_t> counts, Binary32Block block);

struct Binary32Target {
  int64_t target;  // Highway's bit for the instruction set
  Kernel kernel;   // binary32Row with this target's block
};

// Every compiled target's binary32 kernel, the best first.
std::span<const Binary32Target> binary32Targets();

}  // namespace apfel::bench
