// Single-precision complex arithmetic with fixed rounding points: products are exact in
// the 64-bit-significand working precision, a sum or difference is rounded there, and
// every store rounds once more to binary32, ties to even. The working precision is
// reached from binary64 alone (fractal/exact_round.h), the same on every processor.
#pragma once

namespace apfel {

struct Complex {
  float re = 0.0f;
  float im = 0.0f;
  friend bool operator==(const Complex&, const Complex&) = default;
};

// The store of a value already rounded to binary32: an infinity, which stands for a value
// beyond the largest finite binary32 value, throws FatalError "Overflow" instead. Underflow
// is silent (subnormal or zero).
float storeRounded(float rounded);

// r = a + b. r may be a or b.
void complexAdd(const Complex& a, const Complex& b, Complex& r);
// r = a * b. r must be neither a nor b: the imaginary part reads the operands after the
// real part has been stored.
void complexMul(const Complex& a, const Complex& b, Complex& r);
// a.re^2 + a.im^2, rounded to binary32 once.
float absSquared(const Complex& a);

}  // namespace apfel
