// The last picture at N times the screen's resolution, streamed: rows are computed on
// threads into a bounded window of rows and handed over in order as they are ready, so
// memory is bounded by the rows in flight, not by the picture.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>

#include "fractal/complex.h"
#include "fractal/kernel.h"
#include "fractal/view.h"

namespace apfel {

// Receives the rows of palette indices from the top, one call per row.
using RowWriter = std::function<void(std::span<const uint8_t> row)>;

// Computes the 480 * scale rows of scaledView(view, scale) (scale 1..16) with the
// kernel on `threads` worker threads, each pixel's c formed as at scale 1 (c.re =
// column * step + xMin, c.im = yMax - row * step) and coloured by pixelColour, and hands
// them to `write` in order on the calling thread. At most a window of rows a few times
// the thread count is held at a time. rowsDone, if given, goes up by one for every row
// written, 480 * scale over the picture. An exception of a kernel (FatalError
// "Overflow") or of `write` stops every thread before its next kernel call and is thrown
// on once they are joined. Returns the scaled view.
View renderScaled(const View& view, const Complex& z0, int16_t depth, int scale, Kernel kernel, int threads,
                  const RowWriter& write, std::atomic<int>* rowsDone = nullptr);

}  // namespace apfel
