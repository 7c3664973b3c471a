// Exact binary32 results from binary64 arithmetic. The picture is defined by sums rounded
// first to a 64-bit significand and then to binary32; binary64 reaches the same result
// except when its own rounding lands exactly on a binary32 midpoint, and these helpers
// settle that case with the exact rounding error.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace apfel {

// The binary32 midpoint between 4 - 2^-22 and 4. A sum of two binary32 squares rounds to a
// binary32 value below 4 exactly when its binary64 rounding lies below this bound: no such
// binary64 sum equals the bound itself (checked exhaustively by the tests).
inline constexpr double kEscapeBound = 4.0 - 0x1p-23;

// Below this binary64 value of zr^2 + zi^2, zr^2 - zi^2 may lie in the binary32 subnormal
// range, where midpoints are odd multiples of 2^-150; at or above it the difference is 0
// or at least 2^-126 in magnitude.
inline constexpr double kSubnormalRisk = 0x1p-100;

// Whether x lies exactly halfway between two neighbouring binary32 values (the top one
// being 2^128, where the rounding overflows).
inline bool isBinary32Midpoint(double x) {
  const double magnitude = std::fabs(x);
  if (!(magnitude < 0x1p128)) return false;
  if (magnitude >= 0x1p-126) {
    // 24 significant bits are kept; the 25th is the round bit, the 28 below it are zero.
    return (std::bit_cast<uint64_t>(x) & 0x1FFFFFFFu) == 0x10000000u;
  }
  // An odd multiple of 2^-150; the scaling is exact and the quotient below 2^24.
  const double scaled = magnitude * 0x1p150;
  const auto whole = static_cast<int64_t>(scaled);
  return static_cast<double>(whole) == scaled && (whole & 1) == 1;
}

// a - b for binary64 values a and b (products of binary32 values, so far from the binary64
// range limits), rounded to a 64-bit significand and then to binary32, both to nearest
// with ties to even. Beyond the binary32 range the result is an infinity.
inline float roundedDifference(double a, double b) {
  const double hi = a - b;
  if (!isBinary32Midpoint(hi)) return static_cast<float>(hi);
  // TwoSum: a - b = hi + lo exactly.
  const double bVirtual = hi - a;
  const double lo = (a - (hi - bVirtual)) + (-b - bVirtual);
  if (lo == 0.0) return static_cast<float>(hi);
  // A midpoint has at most 25 significant bits, so in the 64-bit significand it is even:
  // the 64-bit rounding returns hi when lo is at most half a 64-bit unit away (ties
  // included). (Only 2^-150 is a power of two, with a finer unit toward zero; but there
  // both outcomes round to the even neighbour, zero.)
  int exponent = 0;
  std::frexp(hi, &exponent);
  const double halfUnit = std::ldexp(1.0, exponent - 65);
  if (std::fabs(lo) <= halfUnit) return static_cast<float>(hi);
  // Otherwise the 64-bit value lies beside the midpoint on the side of lo.
  const float even = static_cast<float>(hi);
  const bool evenIsAbove = static_cast<double>(even) > hi;
  if ((lo > 0.0) == evenIsAbove) return even;
  return std::nextafter(even, lo > 0.0 ? INFINITY : -INFINITY);
}

// zr^2 - zi^2 as complexMul(z, z, t) stores it in t.re.
inline float squareReal(float zr, float zi) {
  return roundedDifference(static_cast<double>(zr) * zr, static_cast<double>(zi) * zi);
}

// 2 zr zi as complexMul(z, z, t) stores it in t.im: the binary64 value is exact, so one
// rounding gives the result.
inline float squareImaginary(float zr, float zi) {
  return static_cast<float>(2.0 * static_cast<double>(zr) * zi);
}

// absSquared(z) < 4, for binary32 parts.
inline bool belowFour(float zr, float zi) {
  return static_cast<double>(zr) * zr + static_cast<double>(zi) * zi < kEscapeBound;
}

}  // namespace apfel
