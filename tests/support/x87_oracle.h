// The working precision as the x87 extended format computes it: a 64-bit significand and a
// wider exponent range, to nearest with ties to even, then one rounding to binary32. Only
// x86-64 has that format as long double; elsewhere long double is another format, and the
// tests that compare with it skip.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstdint>

#include "fractal/complex.h"

namespace apfel::x87 {

inline constexpr bool kAvailable = LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384;

using Wide = long double;

// a + b (binary64 operands), rounded to 64 bits and then to binary32; infinite beyond.
inline float sum(double a, double b) { return static_cast<float>(static_cast<Wide>(a) + b); }

// (a - b) / divisor, each step rounded to 64 bits, then to binary32.
inline float quotient(float a, float b, int32_t divisor) {
  return static_cast<float>((static_cast<Wide>(a) - b) / static_cast<Wide>(divisor));
}

inline Complex mul(const Complex& a, const Complex& b) {
  return {static_cast<float>(static_cast<Wide>(a.re) * b.re - static_cast<Wide>(a.im) * b.im),
          static_cast<float>(static_cast<Wide>(a.re) * b.im + static_cast<Wide>(b.re) * a.im)};
}

inline float absSquared(const Complex& a) {
  return static_cast<float>(static_cast<Wide>(a.re) * a.re + static_cast<Wide>(a.im) * a.im);
}

inline bool sameBits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

}  // namespace apfel::x87

// Skips the test, saying why, where the processor has no x87 extended format.
#define SKIP_WITHOUT_X87_ORACLE() \
  if (!::apfel::x87::kAvailable) GTEST_SKIP() << "long double is not the 64-bit-significand x87 format here"
