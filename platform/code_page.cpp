/*
 * Converts between code page 437 and other character sets through two converters opened in the
 * constructor, one for each direction. Whole texts go through CharConversion::run with a fallback
 * picked per method, a single code point through toSingleByte once it is spelt out as UTF-8. Every
 * conversion resets its converter first, so none depends on the one before.
 */
#include "platform/code_page.h"

namespace apfel {

CodePage437::CodePage437(const char* terminalCodeset)
    : toTerminal_(terminalCodeset, kName), fromUtf8_(kName, "UTF-8") {}

void CodePage437::toTerminal(std::string_view cp437, std::string& out) {
  toTerminal_.run(cp437, Fallback{false, false, true}, appendTo(out));
}

std::size_t CodePage437::textToCp437(std::string_view utf8, char* out, std::size_t capacity) {
  std::size_t written = 0;
  fromUtf8_.run(utf8, Fallback{false, true, false}, [&](const char* bytes, std::size_t count) {
    // Bytes past capacity are dropped while the conversion runs on, so a result equal to capacity
    // may mean a cut text.
    for (std::size_t i = 0; i < count && written < capacity; ++i) out[written++] = bytes[i];
  });
  return written;
}

std::optional<uint8_t> CodePage437::toCp437(char32_t codePoint) {
  // The code point in UTF-8, then one conversion of it.
  char utf8[4];
  std::size_t length;
  if (codePoint < 0x80) {
    utf8[0] = static_cast<char>(codePoint);
    length = 1;
  } else if (codePoint < 0x800) {
    utf8[0] = static_cast<char>(0xC0 | (codePoint >> 6));
    utf8[1] = static_cast<char>(0x80 | (codePoint & 0x3F));
    length = 2;
  } else if (codePoint < 0x10000) {
    // Surrogates are not characters and have no valid UTF-8 form.
    if (codePoint >= 0xD800 && codePoint < 0xE000) return std::nullopt;
    // U+2588, the full block, becomes E2 96 88 here and then the single byte DB.
    utf8[0] = static_cast<char>(0xE0 | (codePoint >> 12));
    utf8[1] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    utf8[2] = static_cast<char>(0x80 | (codePoint & 0x3F));
    length = 3;
  } else if (codePoint < 0x110000) {
    utf8[0] = static_cast<char>(0xF0 | (codePoint >> 18));
    utf8[1] = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    utf8[2] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    utf8[3] = static_cast<char>(0x80 | (codePoint & 0x3F));
    length = 4;
  } else {
    return std::nullopt;
  }
  return fromUtf8_.toSingleByte(std::string_view(utf8, length));
}

}  // namespace apfel
