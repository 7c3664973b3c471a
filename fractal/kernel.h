// Row kernels: the escape counts of one picture row. Every kernel gives the same count
// for every pixel as referenceRow, which is the straightforward scalar code.
#pragma once

#include <cstdint>
#include <span>

#include "fractal/complex.h"
#include "platform/dimensions.h"

namespace apfel {

inline constexpr int kColumns = kScreenWidth;
inline constexpr int kRows = kScreenHeight;

struct RowRequest {
  Complex z0;
  float xMin = 0.0f;  // c.re of column 0 is 0 * step + xMin
  float step = 0.0f;
  float cIm = 0.0f;   // c.im of the whole row
  int16_t depth = 0;
};

using RowCounts = std::span<int16_t, kColumns>;
using RowKernel = void (*)(const RowRequest& request, RowCounts counts);

// Iterates each pixel with complexMul, complexAdd and absSquared exactly as the
// picture is defined. Throws FatalError "Overflow" where a store overflows.
void referenceRow(const RowRequest& request, RowCounts counts);

// The escape count of one pixel, iterated as referenceRow does.
int16_t escapeCount(const Complex& z0, const Complex& c, int16_t depth);

}  // namespace apfel
