// The text screen on the page's terminal: code page 437 text out as UTF-8 with the
// output column kept track of, and keys in, decoded from the bytes the terminal sends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/code_page.h"
#include "platform/keys.h"
#include "platform/text_terminal.h"
#include "platform/web/page_link.h"

namespace apfel {

class PageTerminal final : public TextTerminal {
 public:
  // The page's terminal has this many columns and never resizes.
  static constexpr int kColumns = 80;

  explicit PageTerminal(PageLink& page) : page_(page), codePage_("UTF-8") {}

  void write(std::string_view cp437) override;
  void writeControl(std::string_view utf8) override { page_.write(utf8); }
  void beep() override { page_.write("\a"); }
  void clear();
  void moveTo(int row, int column);
  int column() const override { return column_; }
  void setColumn(int column) override { column_ = column; }
  int width() const override { return kColumns; }
  bool showsEditing() const override { return true; }
  CodePage437& codePage() override { return codePage_; }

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
