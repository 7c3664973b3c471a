// Conversions between the program's code page 437 texts and the character set of the
// terminal it runs in, through the C library's converters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <iconv.h>

namespace apfel {

class Charset {
 public:
  // The terminal's character set by its converter name ("UTF-8", "ISO-8859-1", ...).
  explicit Charset(const char* terminalCodeset);
  ~Charset();
  Charset(const Charset&) = delete;
  Charset& operator=(const Charset&) = delete;

  // Appends code page 437 text in the terminal's set; a character the terminal's set
  // lacks comes out as '?'.
  void toTerminal(std::string_view cp437, std::string& out);
  // Terminal bytes (a whole line) to code page 437; characters the code page lacks, and
  // broken sequences, become '?'.
  std::string lineToCp437(std::string_view terminalBytes);
  // Appends terminal bytes as UTF-8 (what the key decoder reads) and returns how many
  // bytes it used: an incomplete multi-byte character at the end is left for later.
  std::size_t terminalToUtf8(std::string_view terminalBytes, std::string& out);
  // The code page 437 byte of a Unicode character, nullopt when it has none.
  std::optional<uint8_t> toCp437(char32_t codePoint);
  // UTF-8 text (a window's text event) to code page 437 bytes in `out`, without
  // allocating; characters the code page lacks are left out. Returns the bytes written.
  std::size_t textToCp437(std::string_view utf8, char* out, std::size_t capacity);

 private:
  iconv_t toTerminal_;    // IBM437 -> terminal set
  iconv_t fromTerminal_;  // terminal set -> IBM437
  iconv_t toUtf8_;        // terminal set -> UTF-8, unused when the terminal speaks UTF-8
  iconv_t fromUtf8_;      // UTF-8 -> IBM437, for single decoded characters
  bool terminalIsUtf8_;
};

// Adopts the character type rules of the user's locale and returns its character set,
// the one the terminal is taken to use; "ANSI_X3.4-1968" in the plain C locale.
const char* localeCodeset();

}  // namespace apfel
