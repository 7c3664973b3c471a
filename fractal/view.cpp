#include "fractal/view.h"

#include <utility>

#include "fractal/exact_round.h"
#include "platform/dimensions.h"

namespace apfel {

namespace {

// The base window before the shift by -z0^2: binary32 constants -2.8, 2.8 and 2.1.
constexpr float kBaseXMin = -2.8f;
constexpr float kBaseXMax = 2.8f;
constexpr float kBaseYMax = 2.1f;

}  // namespace

View firstView(const Complex& t) {
  View view;
  view.xMin = storeRounded(roundedDifference(kBaseXMin, t.re));
  view.xMax = storeRounded(roundedDifference(kBaseXMax, t.re));
  view.yMax = storeRounded(roundedDifference(kBaseYMax, t.im));
  return view;
}

void deriveStep(View& view) { view = scaledView(view, 1); }

View scaledView(const View& view, int scale) {
  View scaled = view;
  scaled.step = storeRounded(roundedQuotient(view.xMax, view.xMin, kScreenWidth * scale));
  return scaled;
}

float columnReal(const View& view, int32_t column) {
  // A column below 2^29 times a binary32 step is exact in binary64.
  return storeRounded(roundedSum(static_cast<double>(column) * view.step, view.xMin));
}

float rowImaginary(const View& view, int32_t row) {
  // A row below 2^29 times a binary32 step is exact in binary64.
  return storeRounded(roundedDifference(view.yMax, static_cast<double>(row) * view.step));
}

void updateView(View& view, int16_t x1, int16_t y1, int16_t x2) {
  // Each 16-bit integer times the binary32 step is exact in binary64; the sum or difference
  // rounds to 64 bits, and the store rounds once more to binary32.
  const auto right = static_cast<int16_t>(x2 + 1);
  const double step = view.step;
  view.xMax = storeRounded(roundedSum(right * step, view.xMin));
  view.xMin = storeRounded(roundedSum(x1 * step, view.xMin));
  view.yMax = storeRounded(roundedDifference(view.yMax, y1 * step));
}

void zoomView(View& view, int16_t xa, int16_t ya, int16_t xb, int16_t yb) {
  // The left column and the top row first, as the zoom phase normalises its corners.
  if (xa > xb) std::swap(xa, xb);
  if (ya > yb) std::swap(ya, yb);
  updateView(view, xa, ya, xb);
}

}  // namespace apfel
