// A picture at any scale, streamed: rows are computed on threads into a bounded window of
// rows and handed over in order as they are ready, so memory is bounded by the rows in
// flight, not by the picture.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>

#include "fractal/complex.h"
#include "fractal/kernel.h"
#include "fractal/picture.h"
#include "fractal/view.h"

namespace apfel {

// Receives the rows of palette indices from the top, one call per row.
using RowWriter = std::function<void(std::span<const uint8_t> row)>;

// Computes the rows of the picture (of any scale, see preparePicture) with the kernel on
// `threads` worker threads, colours them by pixelColour and hands them to `write` in order
// on the calling thread, in batches of batchRows. At most a window of a few MiB of rows,
// and at least two batches a thread, is held at a time. rowsDone, if given, goes up by one
// for every row written. An exception of a kernel
// (FatalError "Overflow", the first failing row's) or of `write` stops every thread before
// its next kernel call and is thrown on once they are parked.
void renderScaled(const Picture& picture, Kernel kernel, int threads, const RowWriter& write,
                  std::atomic<int>* rowsDone = nullptr);

}  // namespace apfel
