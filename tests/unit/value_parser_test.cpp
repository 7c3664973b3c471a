// The answer line read into 16-bit integer and binary32 targets.
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/value_parser.h"

namespace apfel {
namespace {

constexpr ParseResult kOk = ParseResult::Accepted;
constexpr ParseResult kRedo = ParseResult::Redo;
constexpr ParseResult kOverflow = ParseResult::Overflow;

// Set before every parse; a refused line must leave it.
constexpr int16_t kIntUntouched = 0x5A5A;
constexpr float kRealUntouched = 0x1.5a5a5ap-3f;

// head, then n copies of fill, then tail.
std::string padded(std::string_view head, char fill, std::size_t n, std::string_view tail = "") {
  std::string s(head);
  s.append(n, fill);
  s.append(tail);
  return s;
}

std::string traced(std::string_view line) {
  std::string s("line \"");
  s.append(line.substr(0, 40));
  s.append("\"");
  return s;
}

struct IntCase {
  std::string line;
  ParseResult result;
  int16_t value = 0;
};

TEST(ParseValues, IntegerTarget) {
  const IntCase cases[] = {
      // Plain forms, blanks before, after and inside.
      {"", kOk, 0},
      {"   ", kOk, 0},
      {"42", kOk, 42},
      {"  -17  ", kOk, -17},
      {"+5", kOk, 5},
      {"1 2", kOk, 12},
      {" - 1 2 . 7 ", kOk, -13},
      {"-", kOk, 0},
      {".", kOk, 0},
      // Rounding to nearest, ties to even, from the exact decimal value.
      {"2.5", kOk, 2},
      {"3.5", kOk, 4},
      {"-2.5", kOk, -2},
      {"0.5", kOk, 0},
      {"-0.5", kOk, 0},
      {".5000001", kOk, 1},
      {"2.4999999999", kOk, 2},
      {"2.5000000001", kOk, 3},
      {padded("2.5", '0', 250, "1"), kOk, 3},  // the deciding digit lies far out
      {padded("2.5", '0', 250), kOk, 2},
      {"0.00049", kOk, 0},
      // The range.
      {"32767", kOk, 32767},
      {"-32768", kOk, -32768},
      {"32768", kOverflow},
      {"-32769", kOverflow},
      {"32767.4999", kOk, 32767},
      {"32767.5", kOverflow},
      {"-32768.5", kOk, -32768},
      {"-32768.5000001", kOverflow},
      {"99999999999999999999", kOverflow},
      {padded("", '0', 300, "7"), kOk, 7},
      {padded("1", '0', 300), kOverflow},
      // Exponents.
      {"1E3", kOk, 1000},
      {"1e3", kOk, 1000},
      {"1D3", kOk, 1000},
      {"1d+3", kOk, 1000},
      {"25E-1", kOk, 2},
      {"35e-1", kOk, 4},
      {"3.2767E4", kOk, 32767},
      {"1 E 2", kOk, 100},
      {"1E", kOk, 1},
      {"1E-", kOk, 1},
      {"1E5", kOverflow},
      {"1E99999999999999999999999", kOverflow},
      {"1E-99999999999999999999999", kOk, 0},
      {"0E99999999999999999999999", kOk, 0},
      {padded("0.000", '0', 300, "1E305"), kOk, 10},
      // Hexadecimal and octal: 16-bit patterns read as signed values.
      {"&H10", kOk, 16},
      {"&h1f", kOk, 31},
      {" & H 7F FF ", kOk, 32767},
      {"&H8000", kOk, -32768},
      {"&HFFFF", kOk, -1},
      {"&H0000FFFF", kOk, -1},
      {"&H10000", kOverflow},
      {padded("&H", 'F', 40), kOverflow},
      {"&O17", kOk, 15},
      {"&o17", kOk, 15},
      {"&17", kOk, 15},
      {"&177777", kOk, -1},
      {"&200000", kOverflow},
      {"&H", kOk, 0},
      {"&", kOk, 0},
      // Type suffixes.
      {"5%", kOk, 5},
      {"2.5%", kOk, 2},
      {"40000%", kOverflow},
      {"7&", kOk, 7},
      {"40000&", kOverflow},
      {"1.5!", kOk, 2},
      {"1.5 #", kOk, 2},
      {"&HFF%", kOk, 255},
      // Faults: other text, a second point, misplaced signs, a surplus value.
      {"abc", kRedo},
      {"1 x", kRedo},
      {"1.2.3", kRedo},
      {"--1", kRedo},
      {"1-", kRedo},
      {"E5", kRedo},
      {".E5", kRedo},
      {"-&H10", kRedo},
      {"1%%", kRedo},
      {"%", kRedo},
      {"&O8", kRedo},
      {"&HG", kRedo},
      {"1,2", kRedo},
      {",", kRedo},
      {"\t1", kRedo},
      {std::string("1\0", 2), kRedo},
      {"\xff", kRedo},
  };
  for (const IntCase& c : cases) {
    SCOPED_TRACE(traced(c.line));
    int16_t target = kIntUntouched;
    const InputTarget targets[] = {&target};
    EXPECT_EQ(parseValues(c.line, targets), c.result);
    EXPECT_EQ(target, c.result == kOk ? c.value : kIntUntouched);
  }
}

struct RealCase {
  std::string line;
  ParseResult result;
  float value = 0;
};

void expectSameBits(float actual, float expected) {
  EXPECT_EQ(std::bit_cast<uint32_t>(actual), std::bit_cast<uint32_t>(expected))
      << std::hexfloat << actual << " instead of " << expected;
}

TEST(ParseValues, RealTargetRoundsOnceToBinary32) {
  // Just above the point halfway between 1 and the next binary32 value by 2^-60: read
  // through binary64 first it would become the halfway point itself and then 1.
  const std::string aboveHalfway = "1.000000059604644776257986737988403547205962240695953369140625";
  // The exact point halfway between 0 and the smallest subnormal, 2^-150.
  const std::string halfSubnormal =
      "7.00649232162408535461864791644958065640130970938257885878534141944895541342930300"
      "743319094181060791015625";
  const RealCase cases[] = {
      {"", kOk, 0.0f},
      {"1.5", kOk, 0x1.8p0f},
      {"0.1", kOk, 0x1.99999ap-4f},
      {"-2.8", kOk, -0x1.666666p+1f},
      {" 1 . 2 5 E 1 ", kOk, 0x1.9p3f},
      {"1E20", kOk, 0x1.5af1d8p+66f},
      {"1D20", kOk, 0x1.5af1d8p+66f},
      {"123456789", kOk, 0x1.d6f346p+26f},
      {"1.000000059604644775390625", kOk, 0x1p0f},       // halfway: to even, down
      {"1.000000178813934326171875", kOk, 0x1.000004p0f},  // halfway: to even, up
      {"1.0000000596046447753906251", kOk, 0x1.000002p0f},
      {padded("1.000000059604644775390625", '0', 250, "1"), kOk, 0x1.000002p0f},
      {aboveHalfway, kOk, 0x1.000002p0f},
      // The top of the range: what rounds to the largest value is taken, what rounds
      // beyond it overflows (the exact halfway point 2^128 - 2^103 goes up, to even).
      {"3.4028234663852886E38", kOk, 0x1.fffffep127f},
      {"340282356779733661637539395458142568447", kOk, 0x1.fffffep127f},
      {"340282356779733661637539395458142568448", kOverflow},
      {"-1E39", kOverflow},
      {"1E99999999999999999999", kOverflow},
      // Tiny values become subnormal or zero, without a fault.
      {"1.4E-45", kOk, 0x1p-149f},
      {padded(halfSubnormal, '0', 0, "E-46"), kOk, 0.0f},
      {padded(halfSubnormal, '0', 0, "1E-46"), kOk, 0x1p-149f},
      {padded(halfSubnormal, '0', 200, "1E-46"), kOk, 0x1p-149f},
      {"1E-50", kOk, 0.0f},
      {"-1E-50", kOk, -0.0f},
      {"0E99999999999999999999", kOk, 0.0f},
      // Integer forms and suffixes.
      {"&HFFFF", kOk, -1.0f},
      {"2.5%", kOk, 2.0f},
      {"40000&", kOk, 40000.0f},
      {"123456789&", kOk, 0x1.d6f346p+26f},
      {"1E10&", kOverflow},
      {"40000%", kOverflow},
      {"0.1!", kOk, 0x1.99999ap-4f},
      {"0.1#", kOk, 0x1.99999ap-4f},
      {"1.5x", kRedo},
  };
  for (const RealCase& c : cases) {
    SCOPED_TRACE(traced(c.line));
    float target = kRealUntouched;
    const InputTarget targets[] = {&target};
    EXPECT_EQ(parseValues(c.line, targets), c.result);
    expectSameBits(target, c.result == kOk ? c.value : kRealUntouched);
  }
}

struct PairCase {
  std::string line;
  ParseResult result;
  float first = 0;
  float second = 0;
};

TEST(ParseValues, TwoRealTargets) {
  const PairCase cases[] = {
      {"1,2", kOk, 1.0f, 2.0f},
      {"1,", kOk, 1.0f, 0.0f},
      {",5", kOk, 0.0f, 5.0f},
      {",", kOk, 0.0f, 0.0f},
      {"  -0.5 ,  1 2  ", kOk, -0.5f, 12.0f},
      {"1 2,3 4", kOk, 12.0f, 34.0f},
      {"&H10,&O10", kOk, 16.0f, 8.0f},
      {"1%,2&", kOk, 1.0f, 2.0f},
      // A single value, an empty line, three values, a wrong separator.
      {"1", kRedo},
      {"", kRedo},
      {"1,2,3", kRedo},
      {"1,2,", kRedo},
      {"1;2", kRedo},
      {"1 2", kRedo},
      {"1,2 x", kRedo},
      {"1,x", kRedo},
      // Out of range in either place; the first fault from the left decides.
      {"1E39,2", kOverflow},
      {"1,1E39", kOverflow},
      {"1E39,x", kOverflow},
      {"x,1E39", kRedo},
  };
  for (const PairCase& c : cases) {
    SCOPED_TRACE(traced(c.line));
    float re = kRealUntouched;
    float im = kRealUntouched;
    const InputTarget targets[] = {&re, &im};
    EXPECT_EQ(parseValues(c.line, targets), c.result);
    expectSameBits(re, c.result == kOk ? c.first : kRealUntouched);
    expectSameBits(im, c.result == kOk ? c.second : kRealUntouched);
  }
}

TEST(ParseValues, MixedTargetsConvertEachValueToItsOwnType) {
  int16_t count = kIntUntouched;
  float real = kRealUntouched;
  const InputTarget targets[] = {&count, &real};
  EXPECT_EQ(parseValues("2.5,2.5", targets), kOk);
  EXPECT_EQ(count, 2);
  expectSameBits(real, 0x1.4p1f);

  EXPECT_EQ(parseValues("7,1E39", targets), kOverflow);
  EXPECT_EQ(count, 2);
  expectSameBits(real, 0x1.4p1f);
}

}  // namespace
}  // namespace apfel
