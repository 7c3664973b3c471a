// The answer line of the dialogue read as values. The line is read from left to right,
// one value per target; each value is converted as soon as it is read, so the first
// fault met on the way, a syntax fault or a conversion error, decides the answer.
//
// Decimal values are kept as their exact digits and rounded once, straight to the
// target's type: nothing passes through an intermediate binary format first.
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/value_parser.h"

namespace apfel {

namespace {

// Significant digits kept of a decimal value. Every binary32 number and every point
// halfway between two of them has at most 113 significant digits, so a value cut after
// more digits than that, with a note whether anything non-zero was cut, rounds exactly
// as the full value does.
constexpr std::size_t kMaxDigits = 200;
// Exponent digits stop counting here; far beyond any value that does not overflow or
// vanish, and far from the limits of int64_t.
constexpr int64_t kExponentLimit = 1'000'000;
// Decimal magnitudes 10^(kRealRange - 1) and above overflow binary32 (its largest value
// is about 3.4 * 10^38); magnitudes below 10^-kRealRange round to zero.
constexpr int64_t kRealRange = 60;

// A decimal value: 0.d1 d2 d3 ... times 10^pointPosition, d1 not zero; no digits for 0.
struct Decimal {
  bool negative = false;
  std::array<char, kMaxDigits> digits{};  // '0'..'9'
  std::size_t count = 0;
  bool sticky = false;        // a non-zero digit after the ones kept
  int64_t pointPosition = 0;  // digits before the decimal point

  void addDigit(char d, bool afterPoint) {
    if (count == 0 && d == '0') {
      if (afterPoint) --pointPosition;  // a leading zero after the point scales down
      return;
    }
    if (count < kMaxDigits) {
      digits[count++] = d;
    } else if (d != '0') {
      sticky = true;
    }
    if (!afterPoint) ++pointPosition;
  }

  int digitAt(int64_t i) const {
    return i >= 0 && static_cast<std::size_t>(i) < count ? digits[static_cast<std::size_t>(i)] - '0'
                                                           : 0;
  }
  bool anyNonZeroFrom(int64_t i) const {
    if (sticky) return true;
    for (std::size_t k = i < 0 ? 0 : static_cast<std::size_t>(i); k < count; ++k) {
      if (digits[k] != '0') return true;
    }
    return false;
  }
};

// The exact value rounded to the nearest integer, ties to even; nullopt when that
// integer lies outside min..max.
std::optional<int64_t> roundToInteger(const Decimal& d, int64_t min, int64_t max) {
  if (d.count == 0) return 0;
  // 12 or more integer digits exceed every range asked for here (at most 32 bits).
  if (d.pointPosition > 11) return std::nullopt;
  int64_t magnitude = 0;
  for (int64_t i = 0; i < d.pointPosition; ++i) magnitude = magnitude * 10 + d.digitAt(i);
  const int firstFraction = d.digitAt(d.pointPosition);
  const bool restNonZero = d.anyNonZeroFrom(d.pointPosition < 0 ? 0 : d.pointPosition + 1);
  if (firstFraction > 5 || (firstFraction == 5 && (restNonZero || magnitude % 2 != 0))) {
    ++magnitude;
  }
  const int64_t value = d.negative ? -magnitude : magnitude;
  if (value < min || value > max) return std::nullopt;
  return value;
}

// The exact value rounded once to binary32, to nearest with ties to even; nullopt when
// its magnitude lies beyond binary32's range. Tiny values become subnormal or zero.
std::optional<float> roundToFloat(const Decimal& d) {
  const float zero = d.negative ? -0.0f : 0.0f;
  if (d.count == 0 || d.pointPosition < -kRealRange) return zero;
  if (d.pointPosition > kRealRange) return std::nullopt;
  // The digits as an integer with a decimal exponent, "-123E-5": strtof rounds that
  // correctly, and without a decimal point the reading does not depend on the locale.
  std::array<char, kMaxDigits + 32> text{};
  std::size_t n = 0;
  if (d.negative) text[n++] = '-';
  for (std::size_t k = 0; k < d.count; ++k) text[n++] = d.digits[k];
  int64_t exponent = d.pointPosition - static_cast<int64_t>(d.count);
  if (d.sticky) {
    // Stands for the cut digits: strictly between the kept digits and the next value
    // they can express, as the full value is, and no rounding boundary lies there.
    text[n++] = '1';
    --exponent;
  }
  text[n++] = 'E';
  const auto [end, error] = std::to_chars(text.data() + n, text.data() + text.size() - 1, exponent);
  if (error != std::errc{}) return std::nullopt;  // cannot happen: the buffer holds any int64_t
  *end = '\0';
  const float value = std::strtof(text.data(), nullptr);
  if (std::isinf(value)) return std::nullopt;
  return value;
}

// A value as read: an exact integer (hexadecimal, octal, or after an integer type
// suffix) or a decimal number.
struct Value {
  bool isInteger = true;
  int64_t integer = 0;
  Decimal decimal;
};

enum class Fault : uint8_t { None, Syntax, Overflow };

class LineReader {
 public:
  explicit LineReader(std::string_view line) : line_(line) {}

  // Only the blank counts as a blank; the editor lets no other white space into a line.
  void skipBlanks() {
    while (pos_ < line_.size() && line_[pos_] == ' ') ++pos_;
  }
  bool atEnd() const { return pos_ >= line_.size(); }
  // The next character, or '\0' at the end (a NUL in the line is other text anyway).
  char peek() const { return atEnd() ? '\0' : line_[pos_]; }
  void advance() { ++pos_; }
  bool accept(char c) {
    if (atEnd() || line_[pos_] != c) return false;
    ++pos_;
    return true;
  }
  bool acceptEither(char upper, char lower) { return accept(upper) || accept(lower); }
  // The next character, blanks skipped, if it is a digit of the given base: its value.
  std::optional<int> digit(int base) {
    skipBlanks();
    const char c = peek();
    int v = 0;
    if (c >= '0' && c <= '9') {
      v = c - '0';
    } else if (c >= 'A' && c <= 'F') {
      v = c - 'A' + 10;
    } else if (c >= 'a' && c <= 'f') {
      v = c - 'a' + 10;
    } else {
      return std::nullopt;
    }
    if (v >= base) return std::nullopt;
    advance();
    return v;
  }

 private:
  std::string_view line_;
  std::size_t pos_ = 0;
};

// "&H..." hexadecimal, "&O..." or "&..." octal: a 16-bit pattern read as a signed
// value, so &HFFFF is -1. A value that needs more than 16 bits overflows.
Fault readPrefixed(LineReader& in, Value& value) {
  in.skipBlanks();
  int base = 8;
  if (in.acceptEither('H', 'h')) {
    base = 16;
  } else {
    in.acceptEither('O', 'o');
  }
  uint32_t bits = 0;
  bool tooWide = false;
  while (const std::optional<int> d = in.digit(base)) {
    bits = bits * static_cast<uint32_t>(base) + static_cast<uint32_t>(*d);
    if (bits > 0xFFFF) {
      tooWide = true;
      bits = 0xFFFF;  // keeps reading the digits without growing
    }
  }
  value.isInteger = true;
  value.integer = bits >= 0x8000 ? static_cast<int64_t>(bits) - 0x10000 : bits;
  return tooWide ? Fault::Overflow : Fault::None;
}

// Optional sign, digits with at most one point, optional exponent (E or D, either
// case, optional sign, digits); blanks between any of these are ignored. A number
// without any digit ("-", ".") reads as 0; an exponent needs a digit before it.
Fault readDecimal(LineReader& in, Value& value) {
  Decimal& d = value.decimal;
  value.isInteger = false;
  bool any = false;  // a sign, digit or point: a number has begun
  if (in.accept('-')) {
    d.negative = true;
    any = true;
  } else if (in.accept('+')) {
    any = true;
  }
  bool afterPoint = false;
  bool anyDigit = false;
  for (;;) {
    in.skipBlanks();
    const char c = in.peek();
    if (c >= '0' && c <= '9') {
      d.addDigit(c, afterPoint);
      anyDigit = true;
    } else if (c == '.' && !afterPoint) {
      afterPoint = true;
    } else {
      break;
    }
    any = true;
    in.advance();
  }
  if (!any) return Fault::Syntax;
  if (anyDigit && (in.acceptEither('E', 'e') || in.acceptEither('D', 'd'))) {
    in.skipBlanks();
    bool negativeExponent = false;
    if (in.accept('-')) {
      negativeExponent = true;
    } else {
      in.accept('+');
    }
    int64_t exponent = 0;
    while (const std::optional<int> e = in.digit(10)) {
      if (exponent < kExponentLimit) exponent = exponent * 10 + *e;
    }
    d.pointPosition += negativeExponent ? -exponent : exponent;
  }
  return Fault::None;
}

// Type suffixes: "%" makes the value a 16-bit integer and "&" a 32-bit integer, each
// rounded to nearest with ties to even, and a value outside that width overflows;
// the target's own conversion follows. "!" and "#" leave the value as typed: it is
// still rounded only once, to the target's type, which is the exact reading.
Fault applySuffix(LineReader& in, Value& value) {
  in.skipBlanks();
  int64_t min = 0;
  int64_t max = 0;
  if (in.accept('%')) {
    min = INT16_MIN;
    max = INT16_MAX;
  } else if (in.accept('&')) {
    min = INT32_MIN;
    max = INT32_MAX;
  } else {
    if (!in.accept('!')) in.accept('#');
    return Fault::None;
  }
  if (value.isInteger) return value.integer < min || value.integer > max ? Fault::Overflow : Fault::None;
  const std::optional<int64_t> rounded = roundToInteger(value.decimal, min, max);
  if (!rounded) return Fault::Overflow;
  value.isInteger = true;
  value.integer = *rounded;
  return Fault::None;
}

// One value at the reader's position: blanks, the number, its suffix, blanks. Nothing
// before the next comma or the line end is the empty value, 0.
Fault readValue(LineReader& in, Value& value) {
  in.skipBlanks();
  if (in.atEnd() || in.peek() == ',') return Fault::None;
  const Fault number = in.accept('&') ? readPrefixed(in, value) : readDecimal(in, value);
  if (number != Fault::None) return number;
  const Fault suffix = applySuffix(in, value);
  in.skipBlanks();
  return suffix;
}

using Converted = std::variant<int16_t, float>;

Fault convert(const Value& value, const InputTarget& target, Converted& out) {
  if (std::holds_alternative<int16_t*>(target)) {
    int64_t v = value.integer;
    if (!value.isInteger) {
      const std::optional<int64_t> rounded = roundToInteger(value.decimal, INT16_MIN, INT16_MAX);
      if (!rounded) return Fault::Overflow;
      v = *rounded;
    }
    if (v < INT16_MIN || v > INT16_MAX) return Fault::Overflow;
    out = static_cast<int16_t>(v);
    return Fault::None;
  }
  if (value.isInteger) {
    out = static_cast<float>(value.integer);  // at most 32 bits: rounded to nearest, ties to even
    return Fault::None;
  }
  const std::optional<float> rounded = roundToFloat(value.decimal);
  if (!rounded) return Fault::Overflow;
  out = *rounded;
  return Fault::None;
}

ParseResult toResult(Fault fault) {
  return fault == Fault::Overflow ? ParseResult::Overflow : ParseResult::Redo;
}

}  // namespace

ParseResult parseValues(std::string_view line, std::span<const InputTarget> targets) {
  LineReader in(line);
  std::vector<Converted> results(targets.size());
  for (std::size_t i = 0; i < targets.size(); ++i) {
    Value value;
    Fault fault = readValue(in, value);
    if (fault == Fault::None) fault = convert(value, targets[i], results[i]);
    if (fault != Fault::None) return toResult(fault);
    // A comma after every value but the last.
    if (i + 1 < targets.size() && !in.accept(',')) return ParseResult::Redo;
  }
  in.skipBlanks();
  if (!in.atEnd()) return ParseResult::Redo;

  // Only a whole accepted line reaches the targets.
  for (std::size_t i = 0; i < targets.size(); ++i) {
    std::visit(
        [&](auto* target) { *target = std::get<std::remove_pointer_t<decltype(target)>>(results[i]); },
        targets[i]);
  }
  return ParseResult::Accepted;
}

}  // namespace apfel
