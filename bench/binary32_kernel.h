// A NON-EXACT row kernel for comparison only: the same loop in plain binary32 lanes, every
// product and sum rounded to binary32 at once, as a renderer that ignores the picture's
// rounding rules would compute it. Its counts differ from the picture near the border of
// the set; it only marks the throughput a binary32 renderer reaches.
#pragma once

#include "fractal/kernel.h"

namespace apfel::bench {

// Whether this build and processor can run binary32Kernel.
bool binary32Available();

// The first row of the request, as a Kernel; returns 1. Needs binary32Available().
int binary32Kernel(const RowsRequest& request, std::span<int16_t> counts);

}  // namespace apfel::bench
