#include "fractal/kernel.h"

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

void referenceRow(const RowRequest& request, RowCounts counts) {
  Complex c{0.0f, request.cIm};
  for (int16_t column = 0; column < kColumns; ++column) {
    c.re = storeRounded(static_cast<long double>(column) * request.step + request.xMin);
    counts[static_cast<std::size_t>(column)] = escapeCount(request.z0, c, request.depth);
  }
}

}  // namespace apfel
