// The program's working precision from binary64 alone, against the x87 extended format
// where the processor has it: sums, differences and the pixel-size quotient.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

#include "fractal/complex.h"
#include "fractal/exact_round.h"
#include "fractal/kernel.h"
#include "fractal/view.h"
#include "platform/services.h"
#include "tests/support/x87_oracle.h"

namespace apfel {
namespace {

using x87::sameBits;

TEST(RoundedQuotient, IsTheWidthOverTheColumnsRoundedTwice) {
  const struct {
    const char* name;
    float a, b;
    int32_t divisor;
    float expected;
  } cases[] = {
      {"first view", 0x1.666666p+1f, -0x1.666666p+1f, 640, 0x1.1eb852p-7f},
      {"first view at scale 3", 0x1.666666p+1f, -0x1.666666p+1f, 1920, 0x1.7e4b18p-9f},
      {"first view at scale 16", 0x1.666666p+1f, -0x1.666666p+1f, 10240, 0x1.1eb852p-11f},
      // 640 (1 + 2^-24) / 640 is a binary32 midpoint: the tie goes to even.
      {"exact midpoint, even below", 640.0f, -0x5p-17f, 640, 1.0f},
      {"exact midpoint, even above", 640.0f, -0xfp-17f, 640, 0x1.000004p+0f},
      {"subnormal midpoint 3 * 2^-150", 0.0f, -0xfp-143f, 640, 0x1p-148f},
      {"negative width", 0.0f, 0xfp-143f, 640, -0x1p-148f},
      {"no width", 1.0f, 1.0f, 640, 0.0f},
      {"below the smallest subnormal", 0x1p-149f, 0.0f, 10240, 0.0f},
      {"widest window", 0x1.fffffep127f, -0x1.fffffep127f, 640, 0x1.999998p+119f},
      // Differences with more than 64 bits: the 64-bit rounding of the difference first.
      {"1 - 2^-100", 1.0f, 0x1p-100f, 640, 0x1.99999ap-10f},
      {"2^-100 + 1", 0x1p-100f, -1.0f, 1920, 0x1.111112p-11f},
  };
  for (const auto& c : cases) {
    if (x87::kAvailable) {
      ASSERT_TRUE(sameBits(x87::quotient(c.a, c.b, c.divisor), c.expected)) << c.name << ": the table is wrong";
    }
    const float q = roundedQuotient(c.a, c.b, c.divisor);
    EXPECT_TRUE(sameBits(q, c.expected)) << c.name << ": " << std::hexfloat << q;
  }
}

// Binary32 values of every magnitude, sign and (for a second operand) distance.
class Binary32Draw {
 public:
  explicit Binary32Draw(uint64_t seed) : random_(seed) {}
  float any() { return near(0); }
  // A value 2^-gap to 2^-gap+1 of the size of `of` (any size when `of` is 0).
  float near(float of, int gap = 0) {
    const int exponent = of == 0.0f ? std::uniform_int_distribution<int>(-150, 127)(random_) : std::ilogb(of) - gap;
    const float significand = 1.0f + static_cast<float>(bits(23)) * 0x1p-23f;
    const float magnitude = std::ldexp(significand, std::clamp(exponent, -149, 127));
    return bits(1) != 0 ? -magnitude : magnitude;
  }
  uint32_t bits(int n) { return static_cast<uint32_t>(random_() >> (64 - n)); }
  int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

 private:
  std::mt19937_64 random_;
};

TEST(WorkingPrecision, SumsOfProductsMatchTheX87Format) {
  SKIP_WITHOUT_X87_ORACLE();
  Binary32Draw draw(11);
  for (int i = 0; i < 1000000; ++i) {
    const float p = draw.any();
    const float q = i % 2 == 0 ? draw.near(p, draw.between(-4, 40)) : draw.any();
    const float r = draw.any();
    const float s = i % 3 == 0 ? draw.near(r, draw.between(0, 30)) : draw.any();
    const double left = static_cast<double>(p) * q;
    const double right = static_cast<double>(r) * s;
    ASSERT_TRUE(sameBits(roundedSum(left, right), x87::sum(left, right)))
        << std::hexfloat << p << " * " << q << " + " << r << " * " << s;
    ASSERT_TRUE(sameBits(roundedDifference(left, right), x87::sum(left, -right)))
        << std::hexfloat << p << " * " << q << " - " << r << " * " << s;
  }
}

// Sums whose binary64 rounding is a binary32 midpoint: a midpoint of any binade (the
// subnormal ones and the one below 2^128 included) plus an offset within a few 64-bit
// units, where only the exact error decides.
TEST(WorkingPrecision, NearMidpointsMatchTheX87Format) {
  SKIP_WITHOUT_X87_ORACLE();
  Binary32Draw draw(12);
  for (int i = 0; i < 1000000; ++i) {
    const float below = std::fabs(draw.any());
    const float above = std::nextafter(below, INFINITY);
    const double midpoint = (static_cast<double>(below) + (std::isinf(above) ? 0x1p128 : above)) / 2;
    int exponent = 0;
    std::frexp(midpoint, &exponent);
    const double offset = std::ldexp(static_cast<double>(draw.between(-16, 16)), exponent - 67 + draw.between(0, 4));
    const double a = draw.bits(1) != 0 ? -midpoint : midpoint;
    ASSERT_TRUE(sameBits(roundedSum(a, offset), x87::sum(a, offset))) << std::hexfloat << a << " + " << offset;
  }
}

TEST(WorkingPrecision, ComplexOperationsMatchTheX87Format) {
  SKIP_WITHOUT_X87_ORACLE();
  Binary32Draw draw(13);
  for (int i = 0; i < 500000; ++i) {
    // Parts below 2^60, so that no product overflows; sums of any binary32 values.
    const Complex a{draw.near(0x1p40f, draw.between(0, 190)), draw.near(0x1p40f, draw.between(0, 190))};
    const Complex b = i % 2 == 0 ? a : Complex{draw.near(a.re, draw.between(-8, 40)), draw.near(a.im, draw.between(-8, 40))};
    Complex r;
    complexMul(a, b, r);
    const Complex expected = x87::mul(a, b);
    ASSERT_TRUE(sameBits(r.re, expected.re) && sameBits(r.im, expected.im)) << std::hexfloat << a.re << ", " << a.im;
    ASSERT_TRUE(sameBits(absSquared(a), x87::absSquared(a))) << std::hexfloat << a.re << ", " << a.im;
    const float x = draw.any();
    const float y = draw.near(x, draw.between(-2, 60));
    const float sum = static_cast<float>(static_cast<x87::Wide>(x) + y);
    if (std::isinf(sum)) continue;
    complexAdd({x, y}, {y, x}, r);
    ASSERT_TRUE(sameBits(r.re, sum) && sameBits(r.im, sum)) << std::hexfloat << x << " + " << y;
  }
}

TEST(WorkingPrecision, QuotientsMatchTheX87Format) {
  SKIP_WITHOUT_X87_ORACLE();
  Binary32Draw draw(14);
  for (int i = 0; i < 1000000; ++i) {
    const float a = draw.any();
    const float b = i % 4 == 0 ? draw.any() : draw.near(a, draw.between(-3, 70));
    const int32_t divisor = 640 * draw.between(1, 16);
    ASSERT_TRUE(sameBits(roundedQuotient(a, b, divisor), x87::quotient(a, b, divisor)))
        << std::hexfloat << "(" << a << " - " << b << ") / " << divisor;
  }
}

// The window's points and the zoom: a pixel index times the step, then one sum.
TEST(WorkingPrecision, PointsAndZoomsMatchTheX87Format) {
  SKIP_WITHOUT_X87_ORACLE();
  Binary32Draw draw(15);
  using ::apfel::x87::Wide;
  for (int i = 0; i < 300000; ++i) {
    View view{draw.any(), 0, draw.any(), std::fabs(draw.any())};
    view.xMin = draw.near(view.step, draw.between(-60, 40));
    view.yMax = draw.near(view.step, draw.between(-60, 40));
    const int32_t column = draw.between(0, kMaxColumns - 1);
    const int16_t row = static_cast<int16_t>(draw.between(0, 479));
    const int16_t right = static_cast<int16_t>(column % 640 + 1);
    const float re = static_cast<float>(static_cast<Wide>(column) * view.step + view.xMin);
    const float im = static_cast<float>(view.yMax - static_cast<Wide>(row) * view.step);
    const float zoomedXMax = static_cast<float>(static_cast<Wide>(right) * view.step + view.xMin);
    if (std::isinf(re) || std::isinf(im) || std::isinf(zoomedXMax)) continue;
    ASSERT_TRUE(sameBits(columnReal(view, column), re)) << std::hexfloat << view.xMin << " " << view.step;
    ASSERT_TRUE(sameBits(rowImaginary(view, row), im)) << std::hexfloat << view.yMax << " " << view.step;
    View zoomed = view;
    updateView(zoomed, 0, row, static_cast<int16_t>(right - 1));
    ASSERT_TRUE(sameBits(zoomed.xMax, zoomedXMax)) << std::hexfloat << view.xMin << " " << view.step;
    ASSERT_TRUE(sameBits(zoomed.yMax, im));
  }
}

// Fixtures where formats other than x87's settle the rounding otherwise (a binary128 long
// double keeps 2^-80; a double-double one rounds z0^2 twice through binary64).
TEST(WorkingPrecision, FixturesWhereOtherLongDoublesDiffer) {
  EXPECT_EQ(absSquared({0x1.001p+0f, 0x1p-40f}), 0x1.002p+0f);
  Complex t;
  complexMul({0x1.b43186p-1f, 0x1.11a896p-16f}, {0x1.b43186p-1f, 0x1.11a896p-16f}, t);
  EXPECT_EQ(t.re, 0x1.739c5ep-1f);
  EXPECT_EQ(storeRounded(0x1.fffffep127f), 0x1.fffffep127f);
  EXPECT_THROW(storeRounded(INFINITY), FatalError);
  EXPECT_THROW(storeRounded(roundedSum(0x1.ffffffp127, 0x1p90)), FatalError);
}

}  // namespace
}  // namespace apfel
