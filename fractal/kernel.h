// Kernels: the escape counts of rows of one picture. Every kernel gives the same count for
// every pixel as referenceKernel, which is the straightforward scalar code.
#pragma once

#include <cstdint>
#include <span>

#include "fractal/complex.h"
#include "fractal/picture.h"
#include "platform/dimensions.h"

namespace apfel {

// Rows of one picture, all above its failingRow: `rows` rows from firstRow on.
struct RowsRequest {
  const Picture& picture;
  int32_t firstRow = 0;
  int32_t rows = 1;

  // c.im of the request's row i.
  float rowIm(int32_t i) const { return picture.rowsIm[static_cast<std::size_t>(firstRow + i)]; }
};

// Computes rows of the request from the first on, row i's counts into
// counts[i * columns ...] (counts holds at least `rows` rows of the picture), and returns
// how many it completed: all, or fewer, at least 1. A row that could overflow is computed
// alone, first in its call, so that FatalError "Overflow" arises exactly where it would
// row by row.
using Kernel = int (*)(const RowsRequest& request, std::span<int16_t> counts);

// The first row of the request, each pixel iterated with complexMul, complexAdd and
// absSquared exactly as the picture is defined; returns 1. Throws FatalError "Overflow"
// where a store overflows.
int referenceKernel(const RowsRequest& request, std::span<int16_t> counts);

// One kernel call on rows first .. end - 1 of the picture (end > first), row first + i's
// counts into counts[i * columns ...]; returns the rows it completed, at least 1. The rows
// from picture.failingRow on are left out of the call, and a call that starts there throws
// the picture's failure, as the row itself would.
int computeRows(const Picture& picture, Kernel kernel, int32_t first, int32_t end, std::span<int16_t> counts);

// Rows a thread takes at a time for a picture of `columns` columns and `rows` rows on
// `threads` threads: each kernel call ends with its slowest pixels alone in the lanes, so
// fewer, longer calls waste less (at depth 32767 on one thread 32 screen rows a call take
// 0.85 of the time of 16), up to 32 screen rows' worth of pixels; but with many threads at
// least 8 batches a thread, so that the rows' unequal cost leaves no thread idle long at
// the end.
int batchRows(int32_t columns, int threads, int32_t rows);

// The escape count of one pixel, iterated as referenceKernel does.
int16_t escapeCount(const Complex& z0, const Complex& c, int16_t depth);

}  // namespace apfel
