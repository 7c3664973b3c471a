// Conversions between the program's code page 437 texts and the character set of the
// terminal it runs in: the code page's own (code_page.h), and those of the terminal's
// input, which arrives in the terminal's set.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/char_conversion.h"
#include "platform/code_page.h"

namespace apfel {

class Charset final : public CodePage437 {
 public:
  // The terminal's character set by its converter name ("UTF-8", "ISO-8859-1", ...).
  explicit Charset(const char* terminalCodeset);

  // Terminal bytes (a whole line) to code page 437; characters the code page lacks, and
  // broken sequences, become '?'.
  std::string lineToCp437(std::string_view terminalBytes);
  // Appends terminal bytes as UTF-8 (what the key decoder reads) and returns how many
  // bytes it used: an incomplete multi-byte character at the end is left for later.
  std::size_t terminalToUtf8(std::string_view terminalBytes, std::string& out);

 private:
  CharConversion fromTerminal_;  // terminal set -> code page
  CharConversion toUtf8_;        // terminal set -> UTF-8, unused when the terminal speaks UTF-8
  bool terminalIsUtf8_;
};

// Adopts the character type rules of the user's locale and returns its character set,
// the one the terminal is taken to use; "ANSI_X3.4-1968" in the plain C locale.
const char* localeCodeset();

}  // namespace apfel
