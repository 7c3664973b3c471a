#include "fractal/kernel.h"

#include <cstddef>

#include "fractal/exact_round.h"

namespace apfel {

int16_t escapeCount(const Complex& z0, const Complex& c, int16_t depth) {
  Complex z = z0;
  Complex t;
  int16_t iter = 0;
  // Both parts of the test are evaluated every time, absSquared first, so an overflow
  // of |z0|^2 is reported even when depth <= 0.
  for (;;) {
    const float e = absSquared(z);
    if (!(iter < depth && e < 4.0f)) break;
    complexMul(z, z, t);
    complexAdd(t, c, z);
    ++iter;
  }
  return iter;
}

float columnReal(const RowsRequest& request, int32_t column) {
  // A column below 2^29 times a binary32 step is exact in binary64.
  return storeRounded(roundedSum(static_cast<double>(column) * request.step, request.xMin));
}

int referenceKernel(const RowsRequest& request, std::span<int16_t> counts) {
  Complex c{0.0f, request.rowsIm.front()};
  for (int32_t column = 0; column < request.columns; ++column) {
    c.re = columnReal(request, column);
    counts[static_cast<std::size_t>(column)] = escapeCount(request.z0, c, request.depth);
  }
  return 1;
}

}  // namespace apfel
