#include "fractal/renderer.h"

#include <array>

#include "platform/services.h"

namespace apfel {

int16_t pixelColour(int16_t iter, int16_t depth) {
  if (iter == depth) return 0;
  return static_cast<int16_t>(iter % 15 + 1);
}

void deriveStep(View& view) {
  view.step = storeRounded((static_cast<long double>(view.xMax) - view.xMin) / 640.0L);
}

float rowImaginary(const View& view, int16_t row) {
  return storeRounded(static_cast<long double>(view.yMax) - static_cast<long double>(row) * view.step);
}

RowRequest rowRequest(const View& view, const Complex& z0, int16_t depth, int16_t row) {
  return RowRequest{z0, view.xMin, view.step, rowImaginary(view, row), depth};
}

void renderPicture(Services& services, View& view, const Complex& z0, int16_t depth, RowKernel kernel) {
  deriveStep(view);
  std::array<int16_t, kColumns> counts{};
  for (int16_t row = 0; row < kRows; ++row) {
    kernel(rowRequest(view, z0, depth, row), counts);
    for (int16_t column = 0; column < kColumns; ++column) {
      services.plotPixel(column, row, pixelColour(counts[static_cast<std::size_t>(column)], depth));
    }
  }
}

}  // namespace apfel
