// The text screen on the terminal: code page 437 text out in the terminal's character
// set with the output column kept track of, and keys in, decoded from the bytes the
// terminal sends.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/desktop/charset.h"
#include "platform/desktop/terminal.h"
#include "platform/keys.h"
#include "platform/text_terminal.h"

namespace apfel {

class Console final : public TextTerminal {
 public:
  Console(Terminal& terminal, Charset& charset) : terminal_(terminal), charset_(charset) {}

  void write(std::string_view cp437) override;
  // Only to a terminal that takes them.
  void writeControl(std::string_view bytes) override;
  void beep() override;
  // Clears the terminal and puts the cursor home (only on a terminal that moves its
  // cursor).
  void clear();
  // Cursor to a 1-based cell (only on a terminal that moves its cursor).
  void moveTo(int row, int column);

  int column() const override { return column_; }
  void setColumn(int column) override { column_ = column; }
  int width() const override { return terminal_.columns(); }
  bool showsEditing() const override { return terminal_.outputIsTerminal(); }
  bool movesCursor() const { return terminal_.movesCursor(); }
  CodePage437& codePage() override { return charset_; }

 private:
  Terminal& terminal_;
  Charset& charset_;
  int column_ = 0;
  std::string buffer_;  // the converted text of one write, kept to reuse its storage
};

// Keys from the terminal. A lone Esc is told from the start of a sequence by waiting a
// moment for more bytes.
class TerminalKeys {
 public:
  TerminalKeys(Terminal& terminal, Charset& charset) : terminal_(terminal), charset_(charset) {}

  // Continued: the process was stopped and continued meanwhile (no key).
  enum class Status { Key, Timeout, End, Continued };
  struct Result {
    Status status;
    Key key;  // for Key: a Character carries its Unicode code point
  };
  // The next key, waiting up to `timeoutMs` for its first byte (negative: as long as it
  // takes).
  Result next(int timeoutMs);
  // Whether the bytes already read hold a whole key (more typed or pasted text).
  bool keyWaiting() const;
  // Drops the bytes read but not decoded, and what the terminal holds unread.
  void discard();

 private:
  Terminal::ReadStatus readMore(int timeoutMs);

  Terminal& terminal_;
  Charset& charset_;
  std::string raw_;      // bytes read, in the terminal's set, not yet converted
  std::string pending_;  // converted to UTF-8, not yet decoded
};

}  // namespace apfel
