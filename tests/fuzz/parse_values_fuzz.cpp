// The value parser on arbitrary lines, with one and two targets of both kinds. Besides
// the sanitizers it checks properties that hold whatever the line: refused lines leave
// the targets alone, accepted reals are finite, and integer and real targets agree.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/value_parser.h"

namespace {

using apfel::InputTarget;
using apfel::ParseResult;

constexpr int16_t kIntSentinel = 0x5A5A;
constexpr float kRealSentinel = 0x1.5a5a5ap-3f;

void check(bool condition) {
  if (!condition) std::abort();
}

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);

  int16_t integer = kIntSentinel;
  const InputTarget intTarget[] = {&integer};
  const ParseResult intResult = apfel::parseValues(line, intTarget);
  if (intResult != ParseResult::Accepted) check(integer == kIntSentinel);

  float real = kRealSentinel;
  const InputTarget realTarget[] = {&real};
  const ParseResult realResult = apfel::parseValues(line, realTarget);
  if (realResult != ParseResult::Accepted) check(sameBits(real, kRealSentinel));
  if (realResult == ParseResult::Accepted) check(std::isfinite(real));

  // The syntax does not depend on the target, and a value that fits 16 bits fits
  // binary32: both are rounded to nearest from the same exact value.
  if (intResult == ParseResult::Redo) check(realResult == ParseResult::Redo);
  if (intResult == ParseResult::Accepted) {
    check(realResult == ParseResult::Accepted);
    check(std::fabs(real - static_cast<float>(integer)) <= 0.5f);
  }
  if (realResult == ParseResult::Accepted && std::fabs(real) <= 32000.0f) {
    check(intResult == ParseResult::Accepted);
  }

  float re = kRealSentinel;
  float im = kRealSentinel;
  const InputTarget pair[] = {&re, &im};
  if (apfel::parseValues(line, pair) == ParseResult::Accepted) {
    check(std::isfinite(re) && std::isfinite(im));
    check(line.find(',') != std::string_view::npos);
  } else {
    check(sameBits(re, kRealSentinel) && sameBits(im, kRealSentinel));
  }

  int16_t count = kIntSentinel;
  float value = kRealSentinel;
  const InputTarget mixed[] = {&count, &value};
  if (apfel::parseValues(line, mixed) != ParseResult::Accepted) {
    check(count == kIntSentinel && sameBits(value, kRealSentinel));
  }
  return 0;
}
