#include "fractal/exact_round.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace apfel {

namespace {

// A value of the 64-bit-significand working precision: significand * 2^exponent, negated
// when negative; the significand's top bit is set unless the value is zero.
struct Extended {
  bool negative = false;
  uint64_t significand = 0;
  int exponent = 0;
};

// hi + lo rounded to a 64-bit significand, ties to even, where hi is the binary64 rounding
// of the exact sum hi + lo (as TwoSum leaves them).
Extended roundTo64Bits(double hi, double lo) {
  Extended x;
  if (hi == 0.0) return x;  // then lo is 0 as well
  x.negative = hi < 0.0;
  if (x.negative) {
    hi = -hi;
    lo = -lo;
  }
  int top = 0;  // hi lies in [2^(top-1), 2^top)
  std::frexp(hi, &top);
  // A power of two pulled down by lo leaves the sum in the binade below, at the top of it.
  const bool belowPowerOfTwo = hi == std::ldexp(0.5, top) && lo < 0.0;
  if (belowPowerOfTwo) --top;
  // In units of 2^unit the sum lies in [2^63, 2^64). hi is a whole number of units with at
  // least eleven zero bits below, so it is even, and ties of lo go to even units; lo is at
  // most half a binary64 unit, below 2^11 units, so the scaling of both is exact.
  const int unit = top - 64;
  const auto loUnits = static_cast<int64_t>(std::nearbyint(std::ldexp(lo, -unit)));
  // hi itself is 2^64 units when it is the power of two above: 0 modulo 2^64.
  const uint64_t hiUnits = belowPowerOfTwo ? 0 : static_cast<uint64_t>(std::ldexp(hi, -unit));
  x.significand = hiUnits + static_cast<uint64_t>(loUnits);
  x.exponent = unit;
  if (x.significand == 0) {  // rounded up to the power of two
    x.significand = uint64_t{1} << 63;
    x.exponent = unit + 1;
  }
  return x;
}

// x / divisor rounded to a 64-bit significand, ties to even.
Extended dividedBy(Extended x, uint32_t divisor) {
  if (x.significand == 0) return x;
  // significand * 2^64 / divisor by long division in 32-bit digits, most significant first:
  // every partial dividend (remainder * 2^32 + digit) stays below divisor * 2^32.
  const uint64_t digits[4] = {x.significand >> 32, x.significand & 0xFFFFFFFFu, 0, 0};
  uint64_t quotient[4] = {};
  uint64_t remainder = 0;
  for (int i = 0; i < 4; ++i) {
    const uint64_t partial = remainder << 32 | digits[i];
    quotient[i] = partial / divisor;
    remainder = partial % divisor;
  }
  const uint64_t high = quotient[0] << 32 | quotient[1];
  const uint64_t low = quotient[2] << 32 | quotient[3];
  // The quotient is at least 2^127 / 2^32, so its top bit lies in high.
  const int shift = std::countl_zero(high);
  uint64_t kept = shift == 0 ? high : (high << shift | low >> (64 - shift));
  const uint64_t rest = low << shift;  // the bits below the kept 64
  const bool roundBit = (rest >> 63) != 0;
  const bool sticky = (rest << 1) != 0 || remainder != 0;
  Extended q{x.negative, kept, x.exponent - shift};
  if (roundBit && (sticky || (kept & 1) != 0)) {
    ++kept;
    q.significand = kept;
    if (kept == 0) {  // carried out of the 64 bits
      q.significand = uint64_t{1} << 63;
      ++q.exponent;
    }
  }
  return q;
}

// x rounded to binary32, ties to even: the 64 bits are split into two binary64 values
// (exactly), whose sum roundedSum rounds, its 64-bit step leaving the sum as it is.
float toBinary32(const Extended& x) {
  const uint64_t low = x.significand & 0x7FFu;
  double hi = std::ldexp(static_cast<double>(x.significand - low), x.exponent);
  double lo = std::ldexp(static_cast<double>(low), x.exponent);
  if (x.negative) {
    hi = -hi;
    lo = -lo;
  }
  return roundedSum(hi, lo);
}

}  // namespace

float roundedQuotient(float a, float b, int32_t divisor) {
  // The difference of two binary32 values lies far inside the binary64 range.
  const double hi = static_cast<double>(a) - b;
  const double lo = sumError(a, -static_cast<double>(b), hi);
  return toBinary32(dividedBy(roundTo64Bits(hi, lo), static_cast<uint32_t>(divisor)));
}

}  // namespace apfel
