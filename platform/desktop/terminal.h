// The terminal the program was started from: its input and output file descriptors,
// the terminal mode while the program runs, and raw byte I/O. The mode found at start
// is restored on every way out: by the destructor, and by a step of the handler of the
// signals that end the process (ending_signals.h). A stop gives
// it back too, and the continuation takes it again.
#pragma once

#include <string>
#include <string_view>

namespace apfel {

class Terminal {
 public:
  // Records whether input and output are terminals; when the input is, saves its mode,
  // switches it to raw input and installs the restoring signal handlers.
  Terminal();
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  bool inputIsTerminal() const { return inputIsTerminal_; }
  bool outputIsTerminal() const { return outputIsTerminal_; }
  // Whether the output is a terminal that takes cursor movement and clearing: not one
  // that TERM calls "dumb" (or names none).
  bool movesCursor() const { return movesCursor_; }

  // Writes all the bytes to the output (retrying after interruptions); errors are
  // ignored.
  void write(std::string_view bytes);
  // The same to standard error.
  void writeError(std::string_view bytes);
  // Columns of the output terminal; 80 when unknown.
  int columns() const;

  enum class ReadStatus { Data, Timeout, End, Continued };
  // Appends the input bytes available within `timeoutMs` (negative: waits as long as it
  // takes); End when the input is closed; Continued (and nothing read) once after the
  // process was stopped and continued, when the terminal may show something else.
  ReadStatus read(std::string& into, int timeoutMs);
  // With `lines`, the terminal assembles and echoes each line itself (its own erase and
  // kill keys edit it) and a line also ends with Ctrl-C, which stays its last byte; else
  // every key is read as it comes, unechoed. The suspend key stops the program in both.
  void setLineMode(bool lines);
  // Drops input typed but not yet read.
  void discardInput();

  // Puts the terminal back into the mode found at start (also safe to call twice).
  void restore();

 private:
  bool inputIsTerminal_;
  bool outputIsTerminal_;
  bool movesCursor_;
  bool rawMode_ = false;  // the input terminal's mode was changed and is to be restored
};

}  // namespace apfel
