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

// What a scaled picture shows: the window of `view` at 640 * scale x 480 * scale pixels.
// step = (xMax - xMin) / (640 * scale), rounded once to binary32; the rest of the view as
// given.
View scaledView(const View& view, int scale);

// c.im of a row of a scaled picture: yMax - row * step, rounded once to binary32.
float scaledRowImaginary(const View& scaled, int32_t row);

// Receives the rows of palette indices from the top, one call per row.
using RowWriter = std::function<void(std::span<const uint8_t> row)>;

// Computes the 480 * scale rows of the scaled picture of `view` (scale 1..16) with the
// kernel on `threads` worker threads, each pixel's c formed as at scale 1 (c.re =
// column * step + xMin, c.im = yMax - row * step) and coloured by pixelColour, and hands
// them to `write` in order on the calling thread. At most a window of rows a few times
// the thread count is held at a time. rowsDone, if given, goes up by one for every
// `scale` rows written, 480 over the picture. An exception of a kernel (FatalError
// "Overflow") or of `write` stops every thread before its next kernel call and is thrown
// on once they are joined. Returns the scaled view.
View renderScaled(const View& view, const Complex& z0, int16_t depth, int scale, Kernel kernel, int threads,
                  const RowWriter& write, std::atomic<int>* rowsDone = nullptr);

}  // namespace apfel
