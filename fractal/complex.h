// Single-precision complex arithmetic with fixed rounding points: products are exact in
// the 64-bit-significand working precision (long double), a sum or difference is
// rounded there, and every store rounds once more to binary32, ties to even.
#pragma once

namespace apfel {

struct Complex {
  float re = 0.0f;
  float im = 0.0f;
  friend bool operator==(const Complex&, const Complex&) = default;
};

// Rounds a working-precision value once to binary32 (to nearest, ties to even) for a
// store. A result beyond the largest finite binary32 value throws FatalError
// "Overflow"; underflow is silent (subnormal or zero).
float storeRounded(long double value);

// r = a + b. r may be a or b.
void complexAdd(const Complex& a, const Complex& b, Complex& r);
// r = a * b. r must be neither a nor b: the imaginary part reads the operands after the
// real part has been stored.
void complexMul(const Complex& a, const Complex& b, Complex& r);
// a.re^2 + a.im^2, rounded to binary32 once.
float absSquared(const Complex& a);

}  // namespace apfel
