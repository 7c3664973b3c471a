// Kernels: the escape counts of rows of one picture. Every kernel gives the same count for
// every pixel as referenceKernel, which is the straightforward scalar code.
#pragma once

#include <cstdint>
#include <span>

#include "fractal/complex.h"
#include "platform/dimensions.h"

namespace apfel {

// The picture on screen; an exported picture may have up to kMaxColumns columns a row.
inline constexpr int kColumns = kScreenWidth;
inline constexpr int kRows = kScreenHeight;
inline constexpr int kMaxColumns = 16 * kColumns;

// Rows of one picture: the same z0, depth and points c.re along every row.
struct RowsRequest {
  Complex z0;
  float xMin = 0.0f;  // c.re of column k is k * step + xMin, rounded once to binary32
  float step = 0.0f;
  int16_t depth = 0;
  int32_t columns = kColumns;     // pixels of each row, 1..kMaxColumns
  std::span<const float> rowsIm;  // c.im of each row, in order
};

// Computes rows of the request from the first on, row i's counts into
// counts[i * columns ...] (counts holds at least rowsIm.size() rows), and returns how many
// it completed: all, or fewer, at least 1 for a non-empty request. A row that could
// overflow is computed alone, first in its call, so that FatalError "Overflow" arises
// exactly where it would row by row.
using Kernel = int (*)(const RowsRequest& request, std::span<int16_t> counts);

// The first row of the request, each pixel iterated with complexMul, complexAdd and
// absSquared exactly as the picture is defined; returns 1. Throws FatalError "Overflow"
// where a store overflows.
int referenceKernel(const RowsRequest& request, std::span<int16_t> counts);

// c.re of a column of the request.
float columnReal(const RowsRequest& request, int32_t column);

// The escape count of one pixel, iterated as referenceKernel does.
int16_t escapeCount(const Complex& z0, const Complex& c, int16_t depth);

}  // namespace apfel
