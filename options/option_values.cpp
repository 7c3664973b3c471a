/*
 * Turns option text into checked numbers: parseScale builds on parseToolInteger and turns its
 * nullopt, or a value out of range, into an exception.
 */
#include "options/option_values.h"

#include <charconv>
#include <stdexcept>
#include <string>

#include "fractal/picture.h"
#include "platform/quoted_input.h"

namespace apfel {

std::optional<int> parseToolInteger(std::string_view text) {
  // from_chars takes a minus sign but no plus sign; the dialogue takes either.
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    // Without this "+-5" would pass, as from_chars would read the "-5" that is left.
    if (text.starts_with('-')) return std::nullopt;
  }
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it cannot use: "12x" gives 12 without an error, and
  // only the end pointer shows the rest.
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

int parseScale(std::string_view text) {
  const std::optional<int> scale = parseToolInteger(text);
  if (!scale || *scale < 1 || *scale > kMaxScale) {
    throw std::invalid_argument("not a scale from 1 to " + std::to_string(kMaxScale) + ": " + quoteInput(text));
  }
  return *scale;
}

}  // namespace apfel
