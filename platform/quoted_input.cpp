/*
 * Turns text into a form fit for display by walking it one UTF-8 character at a time, copying what
 * is printable and writing the rest as escapes. Both public functions run the same loop and differ
 * only in the limit they pass to it. The loop relies on the decoder's length, where 0 stands for a
 * byte that belongs to no character.
 */
#include "platform/quoted_input.h"

#include <array>
#include <cstdint>

namespace apfel {

namespace {

// The length of the well-formed UTF-8 character at the start of `text` and its code
// point, or 0 when the first byte starts none (a stray continuation byte, an overlong
// form, a surrogate, a value beyond U+10FFFF, a character cut short).
std::size_t utf8Character(std::string_view text, char32_t& codePoint) {
  const auto lead = static_cast<uint8_t>(text[0]);
  std::size_t length = 0;
  char32_t value = 0;
  char32_t smallest = 0;
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1Fu, smallest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0Fu, smallest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07u, smallest = 0x10000;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<uint8_t>(text[i]);
    if ((next & 0xC0u) != 0x80u) return 0;
    value = (value << 6) | (next & 0x3Fu);
  }
  // The smallest value catches overlong forms: E0 80 80 passes the loop but yields 0, below 0x800.
  // ED A0 80 yields 0xD800, a surrogate.
  if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  codePoint = value;
  return length;
}

bool isControl(char32_t codePoint) { return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F); }

void appendEscaped(std::string& out, std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (const char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    const std::array<char, 4> escape{'\\', 'x', kHex[byte >> 4], kHex[byte & 0xFu]};
    out.append(escape.data(), escape.size());
  }
}

std::string quote(std::string_view text, std::size_t limit) {
  std::string out;
  std::size_t characters = 0;
  for (std::size_t at = 0; at < text.size();) {
    // Tested before the next character is read, so a text of exactly `limit` characters gets no
    // dots.
    if (characters == limit) {
      out += "...";
      break;
    }
    char32_t codePoint = 0;
    const std::size_t length = utf8Character(text.substr(at), codePoint);
    if (length == 0) {
      appendEscaped(out, text.substr(at, 1));
      // Only one byte is given up, so decoding resumes right behind it: E2 41 becomes \xe2 and
      // then a plain A.
      ++at;
    } else {
      if (isControl(codePoint)) {
        appendEscaped(out, text.substr(at, length));
      } else {
        out.append(text.substr(at, length));
      }
      at += length;
    }
    ++characters;
  }
  return out;
}

}  // namespace

std::string quoteInput(std::string_view text, std::size_t limit) { return quote(text, limit); }

// The count cannot reach npos, since every character takes at least one byte.
std::string escapeControls(std::string_view text) { return quote(text, std::string_view::npos); }

}  // namespace apfel
