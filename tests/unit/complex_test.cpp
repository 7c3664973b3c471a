// The exact scalar arithmetic: rounding points, overflow and underflow.
#include <gtest/gtest.h>

#include "fractal/complex.h"
#include "platform/services.h"

namespace apfel {
namespace {

struct MulCase {
  const char* name;
  Complex a, b, expected;
};

TEST(ComplexMul, RoundsOnlyTheCombinedProducts) {
  const float x = 0x1.001p+0f;  // 1 + 2^-12
  const MulCase cases[] = {
      {"small integers", {1, 2}, {3, 4}, {-5, 10}},
      // Rounding each product to binary32 first would give re = 2^-11.
      {"products kept exact", {x, 1}, {x, 1}, {0x1.0008p-11f, 0x1.001p+1f}},
      // binary64 rounding alone gives 0x1.f7b0cp-3: the 64-bit significand decides.
      {"double rounding through 64 bits", {0x1.fbd548p-2f, -0x1.1da4bep-9f}, {0x1.fbd548p-2f, -0x1.1da4bep-9f},
       {0x1.f7b0c2p-3f, -0x1.1b51ap-9f}},
      {"zero", {0, 0}, {0, 0}, {0, 0}},
      {"underflow to a subnormal, silently", {0x1p-70f, 0}, {0x1p-70f, 0}, {0x1p-140f, 0}},
      {"underflow to zero", {0x1p-80f, 0}, {0x1p-80f, 0}, {0, 0}},
  };
  for (const MulCase& c : cases) {
    Complex r;
    complexMul(c.a, c.b, r);
    EXPECT_EQ(r.re, c.expected.re) << c.name << " re " << std::hexfloat << r.re;
    EXPECT_EQ(r.im, c.expected.im) << c.name << " im " << std::hexfloat << r.im;
  }
}

TEST(AbsSquared, RoundsTheSumOnce) {
  const struct {
    Complex a;
    float expected;
  } cases[] = {
      {{3, 4}, 25},
      {{0x1.001p+0f, 0x1p-12f}, 0x1.002002p+0f},  // 1 + 2^-11 + 2^-23, not 1 + 2^-11
      // The exact sum lies just below 4 but rounds up to 4, so the point counts as escaped.
      {{0x1.fffffep+0f, 0x1.4p-11f}, 4.0f},
  };
  for (const auto& c : cases) EXPECT_EQ(absSquared(c.a), c.expected) << std::hexfloat << c.a.re;
}

TEST(ComplexAdd, SumsAndAliases) {
  Complex r;
  complexAdd({1, 2}, {3, 4}, r);
  EXPECT_EQ(r, (Complex{4, 6}));

  Complex z{0x1.fffffep+0f, -0x1p-30f};
  const Complex c{0x1p-24f, 0x1.8p+1f};
  Complex viaScratch;
  const Complex t = z;
  complexAdd(t, c, viaScratch);
  complexAdd(z, c, z);
  EXPECT_EQ(z, viaScratch);
}

TEST(Overflow, AStoreBeyondTheBinary32RangeIsFatal) {
  const Complex big{0x1p64f, 0};
  Complex r;
  EXPECT_THROW(absSquared(big), FatalError);
  EXPECT_THROW(complexMul(big, big, r), FatalError);
  EXPECT_THROW(complexAdd({0x1.fffffep127f, 0}, {0x1.fffffep127f, 0}, r), FatalError);
  try {
    absSquared(big);
  } catch (const FatalError& error) {
    EXPECT_STREQ(error.what(), "Overflow");
  }
  // Just below the rounding boundary the largest finite value is stored.
  EXPECT_EQ(absSquared({0x1.fffffep63f, 0x1p52f}), 0x1.fffffep127f);
  EXPECT_THROW(absSquared({0x1.fffffep63f, 0x1.8p52f}), FatalError);
}

}  // namespace
}  // namespace apfel
