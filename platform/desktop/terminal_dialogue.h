// Where the start-up dialogue gets its lines from the terminal: typed into the line
// editor when the input is a terminal, else read as they come.
#pragma once

#include <string>

#include "platform/desktop/charset.h"
#include "platform/desktop/console.h"
#include "platform/desktop/terminal.h"
#include "platform/input_dialogue.h"
#include "platform/typed_line.h"

namespace apfel {

// Lines typed and edited on the terminal, redrawn after each key (when the output is a
// terminal too; otherwise the accepted line is written once). Ctrl-Z stops the process,
// and the continuation writes the prompt and the line anew.
class EditedLines final : public DialogueIo {
 public:
  EditedLines(Console& console, TerminalKeys& keys) : console_(console), keys_(keys), line_(console) {}

  void write(std::string_view text) override;
  Status readLine(std::string& line) override;

 private:
  // After a stop: the prompt and the line written anew from the start of the row.
  void rewrite();

  Console& console_;
  TerminalKeys& keys_;
  TypedLine line_;
  std::string row_;  // what was written since the last line end: the prompt
};

// Lines read from redirected input, each shown after the prompt as if typed.
class ReadLines final : public DialogueIo {
 public:
  ReadLines(Console& console, Terminal& terminal, Charset& charset)
      : console_(console), terminal_(terminal), charset_(charset) {}

  void write(std::string_view text) override { console_.write(text); }
  Status readLine(std::string& line) override;

 private:
  Console& console_;
  Terminal& terminal_;
  Charset& charset_;
  std::string input_;  // bytes read beyond the lines handed out so far
  bool ended_ = false;
};

// Lines typed on a terminal that cannot move its cursor: the terminal assembles and
// echoes each line with its own erase and kill keys, the program writes nothing but the
// dialogue's text. Ctrl-C ends the line with "*Break*" as on any terminal.
class PlainLines final : public DialogueIo {
 public:
  PlainLines(Console& console, Terminal& terminal, Charset& charset)
      : console_(console), terminal_(terminal), charset_(charset) {}

  // The line end the dialogue writes after an accepted line is the one its echo wrote.
  void write(std::string_view text) override;
  Status readLine(std::string& line) override;

 private:
  Console& console_;
  Terminal& terminal_;
  Charset& charset_;
  std::string input_;           // bytes read beyond the lines handed out so far
  bool echoedLineEnd_ = false;  // the terminal has ended the last line
};

}  // namespace apfel
