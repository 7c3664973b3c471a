/*
 * Turns escape counts into palette indices and draws a picture on one thread, each row computed
 * into a small buffer and plotted before the next.
 */
#include "fractal/renderer.h"

#include <array>

#include "platform/services.h"

namespace apfel {

int16_t pixelColour(int16_t iter, int16_t depth) {
  if (iter == depth) return 0;
  // Counts from 0 up never give 0 here: 14 becomes 15, and 15 wraps to 1.
  return static_cast<int16_t>(iter % 15 + 1);
}

// Needs pixels to be at least as long as counts.
void colourPixels(std::span<const int16_t> counts, int16_t depth, std::span<uint8_t> pixels) {
  for (std::size_t i = 0; i < counts.size(); ++i) pixels[i] = static_cast<uint8_t>(pixelColour(counts[i], depth));
}

void plotRow(Services& services, int16_t row, std::span<const int16_t, kScreenWidth> counts, int16_t depth) {
  for (int16_t column = 0; column < kScreenWidth; ++column) {
    services.plotPixel(column, row, pixelColour(counts[static_cast<std::size_t>(column)], depth));
  }
}

void renderPicture(Services& services, View& view, const Complex& z0, int16_t depth, Kernel kernel) {
  Picture picture;
  preparePicture(picture, view, z0, depth);
  // Hands the new step back before any row can throw.
  view = picture.view;
  std::array<int16_t, kScreenWidth> counts{};
  for (int16_t row = 0; row < kScreenHeight; ++row) {
    computeRows(picture, kernel, row, row + 1, counts);
    plotRow(services, row, counts, depth);
  }
}

}  // namespace apfel
