// The binary64 helpers of the fast kernels against the 64-bit-significand reference.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "fractal/complex.h"
#include "fractal/exact_round.h"
#include "tests/unit/midpoint_squares.h"
#include "tests/support/x87_oracle.h"

namespace apfel {
namespace {

using x87::sameBits;

// z^2 in the x87 extended format.
Complex referenceSquare(float zr, float zi) { return x87::mul({zr, zi}, {zr, zi}); }

TEST(RoundedDifference, SettlesBinary32MidpointsLikeThe64BitRounding) {
  const double m1 = 0x1.000001p+0;  // between 1 (even) and 1 + 2^-23; half a 64-bit unit is 2^-64
  const double m2 = 0x1.000003p+0;  // between 1 + 2^-23 and 1 + 2^-22 (even)
  const double top = 0x1.ffffffp+127;           // between the largest binary32 value and 2^128
  const double lastSubnormal = 0x1.fffffep-127;  // 2^-126 - 2^-150: between it and 2^-126
  const struct {
    const char* name;
    double a, b;
    float expected;
  } cases[] = {
      {"exact midpoint, even below", m1, 0, 1.0f},
      {"exact midpoint, even above", m2, 0, 0x1.000004p+0f},
      {"above by half a 64-bit unit: tie", m1, -0x1p-64, 1.0f},
      {"above by more than half a unit", m1, -0x1p-63, 0x1.000002p+0f},
      {"above by less than half a unit", m1, -0x1p-65, 1.0f},
      {"below by half a unit: tie", m2, 0x1p-64, 0x1.000004p+0f},
      {"below by more than half a unit", m2, 0x1p-63, 0x1.000002p+0f},
      {"one binary64 ulp above a midpoint", m1 + 0x1p-52, 0, 0x1.000002p+0f},
      {"one binary64 ulp below a midpoint", m2 - 0x1p-52, 0, 0x1.000002p+0f},
      {"one ulp below, pushed up past it", m2 - 0x1p-52, -0x1p-52, 0x1.000004p+0f},
      {"negative midpoint, away from zero", -m1, 0x1p-63, -0x1.000002p+0f},
      {"negative midpoint, toward zero", -m2, -0x1p-63, -0x1.000002p+0f},
      {"top midpoint ties to overflow", top, 0, INFINITY},
      {"just below the top midpoint", top, 0x1p64, 0x1.fffffep+127f},
      {"top midpoint, tie", top, 0x1p63, INFINITY},
      {"largest binary32 value", 0x1.fffffep+127, 0, 0x1.fffffep+127f},
      {"2^128", 0x1p128, 0, INFINITY},
      {"negative top midpoint, toward zero", 0x1p64, top, -0x1.fffffep+127f},
      {"negative top midpoint, away from zero", -0x1p64, top, -INFINITY},
      {"smallest normal midpoint", 0x1.000001p-126, 0, 0x1p-126f},
      {"smallest normal midpoint, pushed up", 0x1.000001p-126, -0x1p-189, 0x1.000002p-126f},
      {"midpoint below 2^-126", lastSubnormal, 0, 0x1p-126f},
      {"midpoint below 2^-126, pushed down", lastSubnormal, 0x1p-190, 0x1.fffffcp-127f},
      {"midpoint below 2^-126, tie", lastSubnormal, 0x1p-191, 0x1p-126f},
      {"subnormal midpoint 3 * 2^-150", 0x3p-150, 0, 0x1p-148f},
      {"subnormal midpoint, pushed down", 0x3p-150, 0x1p-212, 0x1p-149f},
      {"subnormal midpoint, tie", 0x3p-150, 0x1p-213, 0x1p-148f},
      {"2^-150 ties to zero", 0x1p-150, 0, 0.0f},
      {"2^-150 pushed up", 0x1p-150, -0x1p-212, 0x1p-149f},
      {"2^-150, tie above", 0x1p-150, -0x1p-214, 0.0f},
      {"2^-150 pushed toward zero", 0x1p-150, 0x1p-220, 0.0f},
      {"below 2^-150", 0x1p-151, 0, 0.0f},
      {"negative 2^-150 pushed down", -0x1p-150, 0x1p-212, -0x1p-149f},
  };
  for (const auto& c : cases) {
    if (x87::kAvailable) {
      ASSERT_TRUE(sameBits(x87::sum(c.a, -c.b), c.expected)) << c.name << ": the table is wrong";
    }
    EXPECT_TRUE(sameBits(roundedDifference(c.a, c.b), c.expected))
        << c.name << ": " << std::hexfloat << roundedDifference(c.a, c.b);
  }
}

TEST(SquareReal, FixtureWhereBinary64AloneIsWrong) {
  const float zr = 0x1.fbd548p-2f;
  const float zi = -0x1.1da4bep-9f;
  const double binary64 = static_cast<double>(zr) * zr - static_cast<double>(zi) * zi;
  ASSERT_EQ(static_cast<float>(binary64), 0x1.f7b0cp-3f);
  EXPECT_EQ(squareReal(zr, zi), 0x1.f7b0c2p-3f);
  Complex t;
  complexMul({zr, zi}, {zr, zi}, t);
  EXPECT_EQ(t.re, 0x1.f7b0c2p-3f);
}

// Squares whose binary64 difference is a binary32 midpoint while the exact difference is
// not. (In the subnormal range such squares are too rare to construct this way; the table
// above covers its midpoints.)
TEST(SquareReal, MatchesTheX87FormatOnConstructedMidpoints) {
  SKIP_WITHOUT_X87_ORACLE();
  const std::vector<MidpointSquare> cases = midpointSquares(0, 100000, 20240611);
  ASSERT_GT(cases.size(), 150u);
  int wrong = 0;
  for (const MidpointSquare& c : cases) {
    const float expected = referenceSquare(c.zr, c.zi).re;
    if (static_cast<float>(static_cast<double>(c.zr) * c.zr - static_cast<double>(c.zi) * c.zi) != expected) ++wrong;
    ASSERT_TRUE(sameBits(squareReal(c.zr, c.zi), expected))
        << std::hexfloat << c.zr << ", " << c.zi << ": " << squareReal(c.zr, c.zi) << " != " << expected;
    ASSERT_TRUE(sameBits(squareReal(c.zi, c.zr), -expected)) << std::hexfloat << c.zi << ", " << c.zr;
  }
  // The construction must actually reach the cases that binary64 alone gets wrong.
  EXPECT_GT(wrong, 50);
}

// A bounded sweep over random binary32 parts of all magnitudes that matter, signs included.
TEST(KernelArithmetic, MatchesTheX87FormatOnARandomSweep) {
  SKIP_WITHOUT_X87_ORACLE();
  std::mt19937_64 random(7);
  std::uniform_int_distribution<uint32_t> mantissa(0, (1u << 23) - 1);
  std::uniform_int_distribution<int> exponent(-160, 3);
  std::uniform_int_distribution<int> sign(0, 1);
  const auto draw = [&] {
    const float magnitude = std::ldexp(1.0f + static_cast<float>(mantissa(random)) * 0x1p-23f, exponent(random));
    return sign(random) != 0 ? -magnitude : magnitude;
  };
  for (int i = 0; i < 200000; ++i) {
    const float zr = draw();
    const float zi = i % 4 == 0 ? std::ldexp(zr, -exponent(random) / 8) : draw();  // close parts too
    const Complex t = referenceSquare(zr, zi);
    ASSERT_TRUE(sameBits(squareReal(zr, zi), t.re)) << std::hexfloat << zr << ", " << zi;
    ASSERT_TRUE(sameBits(squareImaginary(zr, zi), t.im)) << std::hexfloat << zr << ", " << zi;
    ASSERT_EQ(belowFour(zr, zi), x87::absSquared({zr, zi}) < 4.0f) << std::hexfloat << zr << ", " << zi;
  }
}

TEST(BelowFour, DecidesLikeTheRoundedSquaredModulus) {
  const struct {
    float zr, zi;
    bool below;
  } cases[] = {
      {0x1.fffffep+0f, 0x1.4p-11f, false},  // the exact sum is below 4 but rounds to 4
      {0x1.fffffep+0f, 0x1p-12f, true},
      {2.0f, 0.0f, false},
      {0x1.fffffep+0f, 0.0f, true},
      {-0x1.6a09e6p+0f, 0x1.6a09e6p+0f, true},
      {-0x1.6a09e8p+0f, 0x1.6a09e6p+0f, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(absSquared({c.zr, c.zi}) < 4.0f, c.below) << std::hexfloat << c.zr << ", " << c.zi;
    EXPECT_EQ(belowFour(c.zr, c.zi), c.below) << std::hexfloat << c.zr << ", " << c.zi;
  }
}

// The escape test compares the binary64 sum of two binary32 squares with 4 - 2^-23; that is
// exact only if no such sum equals the bound itself. With a <= b, b^2 >= 2 - 2^-24, so b runs
// over every binary32 value from 1.4140625 to 2 and a over the few values whose square can
// bring the sum within rounding distance (half a binary64 unit, 2^-52) of the bound.
TEST(BelowFour, NoBinary64SumOfTwoBinary32SquaresEqualsTheBound) {
  int candidates = 0;
  int hits = 0;
  for (float b = 0x1.6ap+0f; b < 2.0f; b = std::nextafter(b, 4.0f)) {
    const double rest = kEscapeBound - static_cast<double>(b) * b;  // exact
    if (rest + 0x1p-52 < 0.0) continue;
    ASSERT_GT(rest, 0x1p-40) << std::hexfloat << b;  // keeps the range of a small
    float a = std::nextafter(static_cast<float>(std::sqrt(rest - 0x1p-52)), 0.0f);
    for (; static_cast<double>(a) * a <= rest + 0x1p-52; a = std::nextafter(a, 4.0f)) {
      ++candidates;
      if (static_cast<double>(a) * a + static_cast<double>(b) * b == kEscapeBound) ++hits;
    }
  }
  EXPECT_GT(candidates, 0);
  EXPECT_EQ(hits, 0);
}

}  // namespace
}  // namespace apfel
