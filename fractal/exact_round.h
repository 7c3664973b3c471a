// Exact binary32 results from binary64 arithmetic. The picture is defined by sums,
// differences and quotients formed with a 64-bit significand and then rounded to binary32,
// both to nearest with ties to even. A product of two binary32 values, or of a binary32
// value and a pixel index below 2^29, is exact in binary64. A binary64 sum reaches the same
// binary32 result except when its own rounding lands exactly on a binary32 midpoint: every
// binary32 midpoint is representable with 53 and with 64 bits, so both roundings keep the
// exact sum on the same side of every midpoint, and they can part only where the binary64
// one meets a midpoint. These helpers settle that case with the exact rounding error.
#pragma once

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>

// Every helper below takes each binary64 operation to round once, to 53 bits, and each
// binary32 one to 24: a build that keeps intermediate results in a wider format (the x87
// unit of 32-bit x86 by default) rounds twice and gives other pictures, so it is refused.
#if FLT_EVAL_METHOD != 0 || (defined(__FLT_EVAL_METHOD__) && __FLT_EVAL_METHOD__ != 0)
#error "apfel: floating-point operations are evaluated in a wider format (FLT_EVAL_METHOD is not 0), which rounds twice; on 32-bit x86 compile with -msse2 -mfpmath=sse"
#endif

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

// The binary32 rounding of the 64-bit-significand rounding of hi + lo, for a binary32
// midpoint hi and the exact rounding error lo of a binary64 sum.
inline float settleMidpoint(double hi, double lo) {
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

// The exact rounding error of hi = a + b in binary64 (TwoSum): a + b = hi + error.
inline double sumError(double a, double b, double hi) {
  const double bVirtual = hi - a;
  return (a - (hi - bVirtual)) + (b - bVirtual);
}

// a + b for binary64 values a and b whose sum lies far inside the binary64 range (sums of
// products of binary32 values), rounded to a 64-bit significand and then to binary32, both
// to nearest with ties to even. Beyond the binary32 range the result is an infinity.
inline float roundedSum(double a, double b) {
  const double hi = a + b;
  if (!isBinary32Midpoint(hi)) return static_cast<float>(hi);
  return settleMidpoint(hi, sumError(a, b, hi));
}

// a - b, rounded as roundedSum does (the negation is exact).
inline float roundedDifference(double a, double b) { return roundedSum(a, -b); }

// (a - b) / divisor for binary32 a and b and a divisor of at least 1: the difference rounded
// to a 64-bit significand, the quotient of that again, and the result to binary32, each to
// nearest with ties to even (an infinity cannot arise).
float roundedQuotient(float a, float b, int32_t divisor);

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
