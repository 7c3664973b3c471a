#include "fractal/complex.h"

#include <cmath>

#include "platform/fatal_error.h"

namespace apfel {

float storeRounded(long double value) {
  // The conversion rounds the 64-bit significand to 24 bits in the current (nearest)
  // mode; an infinity means the value lay beyond the binary32 range.
  const float stored = static_cast<float>(value);
  if (!std::isfinite(stored)) throw FatalError("Overflow");
  return stored;
}

void complexAdd(const Complex& a, const Complex& b, Complex& r) {
  const long double re = static_cast<long double>(a.re) + b.re;
  const long double im = static_cast<long double>(a.im) + b.im;
  r.re = storeRounded(re);
  r.im = storeRounded(im);
}

void complexMul(const Complex& a, const Complex& b, Complex& r) {
  // Both products are exact in the working precision; only the difference rounds there.
  r.re = storeRounded(static_cast<long double>(a.re) * b.re - static_cast<long double>(a.im) * b.im);
  r.im = storeRounded(static_cast<long double>(a.re) * b.im + static_cast<long double>(b.re) * a.im);
}

float absSquared(const Complex& a) {
  return storeRounded(static_cast<long double>(a.re) * a.re + static_cast<long double>(a.im) * a.im);
}

}  // namespace apfel
