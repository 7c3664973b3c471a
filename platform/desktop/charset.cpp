/*
 * Adds the terminal's input to the code page conversions: whole lines go straight to code page
 * 437, key bytes to UTF-8. The constructor settles by name whether the terminal speaks UTF-8, and
 * both methods go by that.
 */
#include "platform/desktop/charset.h"

#include <clocale>
#include <langinfo.h>
#include <strings.h>

namespace apfel {

namespace {

bool isUtf8Name(const char* name) {
  return strcasecmp(name, "UTF-8") == 0 || strcasecmp(name, "UTF8") == 0;
}

}  // namespace

Charset::Charset(const char* terminalCodeset)
    : CodePage437(terminalCodeset),
      fromTerminal_(kName, terminalCodeset),
      toUtf8_("UTF-8", terminalCodeset),
      terminalIsUtf8_(isUtf8Name(terminalCodeset)) {}

std::string Charset::lineToCp437(std::string_view terminalBytes) {
  std::string line;
  // With a UTF-8 terminal a three-byte character the page lacks gives one '?', not three.
  fromTerminal_.run(terminalBytes, Fallback{false, terminalIsUtf8_, true}, appendTo(line));
  return line;
}

std::size_t Charset::terminalToUtf8(std::string_view terminalBytes, std::string& out) {
  if (terminalIsUtf8_) {
    // Passed on unchecked and counted as used, so a character cut at the end waits in `out`.
    out.append(terminalBytes);
    return terminalBytes.size();
  }
  return toUtf8_.run(terminalBytes, Fallback{true, false, true}, appendTo(out));
}

const char* localeCodeset() {
  setlocale(LC_CTYPE, "");
  return nl_langinfo(CODESET);
}

}  // namespace apfel
