#include "fractal/view.h"

namespace apfel {

namespace {

// The base window before the shift by -z0^2: binary32 constants -2.8, 2.8 and 2.1.
constexpr float kBaseXMin = -2.8f;
constexpr float kBaseXMax = 2.8f;
constexpr float kBaseYMax = 2.1f;

}  // namespace

View firstView(const Complex& t) {
  View view;
  view.xMin = storeRounded(static_cast<long double>(kBaseXMin) - t.re);
  view.xMax = storeRounded(static_cast<long double>(kBaseXMax) - t.re);
  view.yMax = storeRounded(static_cast<long double>(kBaseYMax) - t.im);
  return view;
}

void deriveStep(View& view) { view = scaledView(view, 1); }

View scaledView(const View& view, int scale) {
  View scaled = view;
  scaled.step = storeRounded((static_cast<long double>(view.xMax) - view.xMin) / (640.0L * scale));
  return scaled;
}

float rowImaginary(const View& view, int32_t row) {
  return storeRounded(static_cast<long double>(view.yMax) - static_cast<long double>(row) * view.step);
}

}  // namespace apfel
