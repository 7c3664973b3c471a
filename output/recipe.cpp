/*
 * Converts a Recipe to its line of arguments and back, and packs that line with the version and
 * the view into text chunks. Writing tries each real against parseValues, the parser that reading
 * uses too, so the bits survive the round trip. Reading splits the line at blanks, takes the words
 * in pairs of option and value, and hands each value to the parser of its option. The length of
 * the text and the number of words are tested before any value is parsed.
 */
#include "output/recipe.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "apfel_version.h"
#include "options/option_values.h"
#include "platform/value_parser.h"
#include "platform/dimensions.h"
#include "platform/quoted_input.h"

namespace apfel {

namespace {

// The shortest "%.Ng" text of the value that the dialogue reads back to the same bits
// (nine significant digits always suffice for binary32).
std::string shortestReal(float value) {
  std::array<char, 48> text{};
  // Tries one digit more each time: 0.375 gives 0.4, then 0.38, then 0.375, the first with the
  // same bits. Comparing bits rather than values keeps -0 apart from 0. If no text matches, the
  // one with nine digits is returned.
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(text.data(), text.size(), "%.*g", digits, static_cast<double>(value));
    float back = 0.0f;
    const std::array<InputTarget, 1> target{&back};
    if (parseValues(text.data(), target) == ParseResult::Accepted &&
        std::memcmp(&back, &value, sizeof value) == 0) {
      break;
    }
  }
  return text.data();
}

std::vector<std::string_view> splitWords(std::string_view text) {
  std::vector<std::string_view> words;
  // The bound includes text.size(), so a blank at the end yields a last empty word and an empty
  // text yields one empty word. Doubled blanks give an empty word too instead of being skipped,
  // which keeps the syntax strict.
  for (std::size_t at = 0; at <= text.size();) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    words.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

std::string tooManyZooms() {
  return "more than the " + std::to_string(kMaxZooms) + " zooms a recipe may hold";
}

// A real of a window: a hexadecimal float that is a binary32 value exactly, or a real as
// the dialogue reads it; finite either way.
std::optional<float> parseWindowValue(std::string_view text) {
  std::string_view digits = text;
  const bool negative = digits.starts_with('-');
  // The sign comes off only to find the prefix and to negate a hexadecimal value at the end; the
  // decimal branch passes on the whole text, sign included.
  if (negative || digits.starts_with('+')) digits.remove_prefix(1);
  float value = 0.0f;
  if (digits.starts_with("0x") || digits.starts_with("0X")) {
    digits.remove_prefix(2);
    double wide = 0.0;
    // from_chars takes no 0x prefix, hence its removal above. For "-0x1.8p+1" it reads "1.8p+1" as
    // 3, which is then negated to -3. Anything left over after the number refuses the text.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), wide, std::chars_format::hex);
    if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    value = static_cast<float>(wide);
    // Refuses instead of rounding: 0x1.000002p+0 fits the 23 fraction bits of binary32,
    // 0x1.000001p+0 needs one more.
    if (static_cast<double>(value) != wide) return std::nullopt;  // more bits than binary32 holds
    if (negative) value = -value;
  } else {
    const std::array<InputTarget, 1> target{&value};
    if (parseValues(text, target) != ParseResult::Accepted) return std::nullopt;
  }
  // Needed besides the order test in parseWindow, which an infinite xMax would pass.
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

void parseDialogue(std::string_view option, std::string_view text, std::span<const InputTarget> targets) {
  if (parseValues(text, targets) != ParseResult::Accepted) {
    throw std::invalid_argument(std::string(option) + " not as the dialogue takes it: " + quoteInput(text));
  }
}

}  // namespace

// The order matters: parseRecipeArguments accepts the window only directly after z0 and the scale
// only as the last pair.
std::string recipeArguments(const Recipe& recipe) {
  std::string text = "--depth " + std::to_string(recipe.depth) + " --z0 " + shortestReal(recipe.z0.re) + "," +
                     shortestReal(recipe.z0.im);
  if (recipe.window) {
    text += " --window " + shortestReal(recipe.window->xMin) + "," + shortestReal(recipe.window->xMax) + "," +
            shortestReal(recipe.window->yMax);
  }
  for (const ZoomFrame& f : recipe.zooms) {
    text += " --zoom " + std::to_string(f.xa) + "," + std::to_string(f.ya) + "," + std::to_string(f.xb) + "," +
            std::to_string(f.yb);
  }
  if (recipe.scale != 1) text += " --scale " + std::to_string(recipe.scale);
  return text;
}

Recipe parseRecipeArguments(std::string_view text) {
  // Comes before the split, so that an oversized text never becomes a list of words.
  if (text.size() > kMaxRecipeBytes) {
    throw std::invalid_argument("a recipe longer than the " + std::to_string(kMaxRecipeBytes) + " bytes it may hold");
  }
  // With kMaxZooms at 10000 the most words are 4 + 2 * 10002 = 20008.
  const std::vector<std::string_view> words = splitWords(text);
  // "--depth D --z0 RE,IM", a window, the zooms and a scale: two words each.
  if (words.size() > 4 + 2 * (1 + kMaxZooms + 1)) throw std::invalid_argument(tooManyZooms());
  if (words.size() < 4 || words.size() % 2 != 0 || words[0] != "--depth" || words[2] != "--z0") {
    throw std::invalid_argument("not \"--depth D --z0 RE,IM\" followed by zooms: " + quoteInput(text));
  }
  Recipe recipe;
  const std::array<InputTarget, 1> depth{&recipe.depth};
  parseDialogue("--depth", words[1], depth);
  const std::array<InputTarget, 2> z0{&recipe.z0.re, &recipe.z0.im};
  parseDialogue("--z0", words[3], z0);
  // The even word count tested above guarantees that words[i + 1] exists. A window or scale out of
  // its place, or a second one, ends in the last branch and is refused.
  for (std::size_t i = 4; i < words.size(); i += 2) {
    if (words[i] == "--window" && i == 4) {
      recipe.window = parseWindow(words[i + 1]);
    } else if (words[i] == "--scale" && i + 2 == words.size()) {
      recipe.scale = parseScale(words[i + 1]);
    } else if (words[i] == "--zoom") {
      // The word count alone would let 10002 zooms through when there is neither window nor scale,
      // so the exact limit is kept here.
      if (recipe.zooms.size() == kMaxZooms) throw std::invalid_argument(tooManyZooms());
      recipe.zooms.push_back(parseZoomFrame(words[i + 1]));
    } else {
      throw std::invalid_argument("not a --zoom: " + quoteInput(words[i]));
    }
  }
  return recipe;
}

View parseWindow(std::string_view text) {
  std::array<float, 3> values{};
  std::string_view rest = text;
  for (std::size_t i = 0; i < values.size(); ++i) {
    // The last value takes all that remains, so a surplus comma lands in its text. A missing comma
    // gives npos, which must be caught before substr would take the whole rest as one value.
    const std::size_t comma = i + 1 == values.size() ? rest.size() : rest.find(',');
    const std::optional<float> value =
        comma == std::string_view::npos ? std::nullopt : parseWindowValue(rest.substr(0, comma));
    if (!value) throw std::invalid_argument("not XMIN,XMAX,YMAX of binary32 values: " + quoteInput(text));
    values[i] = *value;
    // After the last value comma + 1 lies one past the end of rest; the minimum keeps
    // remove_prefix within it.
    rest.remove_prefix(std::min(comma + 1, rest.size()));
  }
  // Equal edges pass.
  if (!(values[0] <= values[1])) throw std::invalid_argument("xMin beyond xMax: " + quoteInput(text));
  return View{values[0], values[1], values[2], 0.0f};
}

ZoomFrame parseZoomFrame(std::string_view text) {
  std::array<int, 4> values{};
  std::string_view rest = text;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::size_t comma = i + 1 == values.size() ? rest.size() : rest.find(',');
    const std::optional<int> value = comma == std::string_view::npos ? std::nullopt : parseToolInteger(rest.substr(0, comma));
    if (!value) throw std::invalid_argument("not X1,Y1,X2,Y2: " + quoteInput(text));
    values[i] = *value;
    rest.remove_prefix(std::min(comma + 1, rest.size()));
  }
  // Even positions are columns, up to 639, and odd ones rows, up to 479. The test must precede the
  // casts below, which then lose nothing. The two corners may come in either order.
  for (std::size_t i = 0; i < values.size(); ++i) {
    const int limit = (i % 2 == 0 ? kScreenWidth : kScreenHeight) - 1;  // the last column or row
    if (values[i] < 0 || values[i] > limit) throw std::invalid_argument("corner off the screen: " + quoteInput(text));
  }
  return {static_cast<int16_t>(values[0]), static_cast<int16_t>(values[1]), static_cast<int16_t>(values[2]),
          static_cast<int16_t>(values[3])};
}

std::string formatView(const View& view) {
  // Ample room: a binary32 value in this form takes about 16 characters, as in -0x1.fffffep+127,
  // so the four lines stay below 100.
  std::array<char, 256> text{};
  // %a prints the binary32 values exactly (promoted to double without change).
  std::snprintf(text.data(), text.size(), "xMin %a\nxMax %a\nyMax %a\nstep %a\n", static_cast<double>(view.xMin),
                static_cast<double>(view.xMax), static_cast<double>(view.yMax), static_cast<double>(view.step));
  return text.data();
}

std::vector<TextChunk> recipeChunks(const Recipe& recipe, const View& view) {
  std::vector<TextChunk> chunks{TextChunk{"Software", std::string("apfel ") + kVersion}};
  // A recipe of exactly kMaxZooms zooms keeps its chunk, matching the limit in
  // parseRecipeArguments; the other two chunks are written in either case.
  if (recipe.zooms.size() <= kMaxZooms) chunks.push_back(TextChunk{kRecipeKey, recipeArguments(recipe)});
  chunks.push_back(TextChunk{"View", formatView(view)});
  return chunks;
}

}  // namespace apfel
