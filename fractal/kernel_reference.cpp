/*
 * Iterates pixels one by one in scalar code, and splits a picture's rows into kernel calls.
 * referenceKernel walks the columns of one row through escapeCount. computeRows forwards to any
 * kernel, keeping failing rows out of its request.
 */
#include "fractal/kernel.h"

#include <algorithm>
#include <cstddef>
#include <exception>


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

int referenceKernel(const RowsRequest& request, std::span<int16_t> counts) {
  const Picture& picture = request.picture;
  Complex c{0.0f, request.rowIm(0)};
  for (std::size_t column = 0; column < picture.columnsRe.size(); ++column) {
    c.re = picture.columnsRe[column];
    counts[column] = escapeCount(picture.z0, c, picture.depth);
  }
  return 1;
}

int computeRows(const Picture& picture, Kernel kernel, int32_t first, int32_t end, std::span<int16_t> counts) {
  if (first >= picture.failingRow) std::rethrow_exception(picture.failure);
  // Since first is below failingRow here, at least one row remains: first 10, end 20 and
  // failingRow 14 request 4 rows.
  return kernel({picture, first, std::min(end, picture.failingRow) - first}, counts);
}

int batchRows(int32_t columns, int threads, int32_t rows) {
  constexpr int32_t kBatchPixels = 32 * kScreenWidth;
  const int32_t most = std::max(kBatchPixels / columns, 1);
  // With 100 rows on 4 threads, 100 / 32 gives 3; fewer than 32 rows give 0, raised to 1.
  return std::clamp(rows / (8 * threads), 1, most);
}

}  // namespace apfel
