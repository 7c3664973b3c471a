// The program's texts are code page 437 bytes; a terminal speaks another character set.
// These are the conversions between the two that every terminal backend needs, through
// the C library's converters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/char_conversion.h"

namespace apfel {

class CodePage437 {
 public:
  // The code page by the name every C library's converters know it by.
  static constexpr const char* kName = "CP437";

  // The terminal's character set by its converter name ("UTF-8", "ISO-8859-1", ...).
  explicit CodePage437(const char* terminalCodeset);

  // Appends code page 437 text in the terminal's set; a character the terminal's set
  // lacks comes out as '?'.
  void toTerminal(std::string_view cp437, std::string& out);
  // The code page 437 byte of a Unicode character, nullopt when it has none.
  std::optional<uint8_t> toCp437(char32_t codePoint);
  // UTF-8 text (a window's text event) to code page 437 bytes in `out`, without
  // allocating; characters the code page lacks are left out where the C library reports
  // them (the web build's writes '*' for them). Returns the bytes written.
  std::size_t textToCp437(std::string_view utf8, char* out, std::size_t capacity);

 private:
  CharConversion toTerminal_;  // code page -> terminal set
  CharConversion fromUtf8_;    // UTF-8 -> code page
};

}  // namespace apfel
