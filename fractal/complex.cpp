#include "fractal/complex.h"

#include <cmath>

#include "fractal/exact_round.h"
#include "platform/fatal_error.h"

namespace apfel {

namespace {

double wide(float x) { return x; }

}  // namespace

float storeRounded(float rounded) {
  if (!std::isfinite(rounded)) throw FatalError("Overflow");
  return rounded;
}

void complexAdd(const Complex& a, const Complex& b, Complex& r) {
  // The binary32 sum is rounded once; rounding it first to 64 bits changes nothing: the
  // exact sum of two binary32 values has more than 64 bits only when their exponents lie
  // more than 40 apart, and then it lies far from every binary32 midpoint.
  r.re = storeRounded(a.re + b.re);
  r.im = storeRounded(a.im + b.im);
}

void complexMul(const Complex& a, const Complex& b, Complex& r) {
  // Both products are exact in binary64; only the difference and the sum round.
  r.re = storeRounded(roundedDifference(wide(a.re) * b.re, wide(a.im) * b.im));
  r.im = storeRounded(roundedSum(wide(a.re) * b.im, wide(b.re) * a.im));
}

float absSquared(const Complex& a) { return storeRounded(roundedSum(wide(a.re) * a.re, wide(a.im) * a.im)); }

}  // namespace apfel
