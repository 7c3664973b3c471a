// The text screen on the page's terminal: code page 437 text out as UTF-8 with the
// output column kept track of, and keys in, decoded from the bytes the terminal sends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/code_page.h"
#include "platform/keys.h"
#include "platform/web/page_link.h"

namespace apfel {

class PageTerminal {
 public:
  // The page's terminal has this many columns and never resizes.
  static constexpr int kColumns = 80;

  explicit PageTerminal(PageLink& page) : page_(page), codePage_("UTF-8") {}

  // Code page 437 text; "\n" is a line end.
  void write(std::string_view cp437);
  // Bytes that move the cursor on their own (a redraw's escape sequences); the caller
  // tells the new column with setColumn.
  void writeControl(std::string_view utf8) { page_.write(utf8); }
  void beep() { page_.write("\a"); }
  void clear();
  void moveTo(int row, int column);
  // 0-based output column; kColumns while a filled row waits to wrap.
  int column() const { return column_; }
  void setColumn(int column) { column_ = column; }
  // Code page 437 text as the terminal shows it (UTF-8), appended to `out`.
  void toTerminalSet(std::string_view cp437, std::string& out) { codePage_.toTerminal(cp437, out); }

  // The next key typed, waiting up to `timeoutMs` for it (negative: as long as it
  // takes); a Character carries its Unicode code point.
  std::optional<Key> nextKey(int timeoutMs);
  // Whether a whole key waits already (more typed or pasted text).
  bool keyWaiting() const { return !pending_.empty(); }
  // Drops the keys typed and not read.
  void discardKeys();
  // The code page 437 byte of a Unicode character, nullopt when it has none.
  std::optional<uint8_t> toCp437(char32_t codePoint) { return codePage_.toCp437(codePoint); }

 private:
  PageLink& page_;
  CodePage437 codePage_;
  int column_ = 0;
  std::string pending_;  // bytes typed, not yet decoded
  std::string buffer_;   // the converted text of one write, kept to reuse its storage
};

}  // namespace apfel
