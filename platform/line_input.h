// Pure parts of inputValues: the key decoder of the terminal, the line editor, the
// value parser and the prompt/answer dialogue. No terminal, window or clock in here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/services.h"

namespace apfel {

// Keys the line editor understands.
enum class KeyKind : uint8_t {
  Character,  // a printable character, see Key::character
  Backspace,
  Delete,
  Left,
  Right,
  Home,
  End,
  Insert,
  WordLeft,   // Ctrl+Left
  WordRight,  // Ctrl+Right
  Up,
  Down,
  Escape,     // erases the line
  EraseLine,  // Ctrl-U
  Enter,
  Break,      // Ctrl-C or Ctrl-Break
  Suspend,    // Ctrl-Z: the terminal backend stops the process; the line stays
  Other,      // anything else: ignored by the editor
};

struct Key {
  KeyKind kind = KeyKind::Other;
  // For Character: from decodeKey a Unicode code point; fed to LineEditor, a code
  // page 437 byte 0x20..0xFF (the backend converts in between).
  char32_t character = 0;
  friend bool operator==(const Key&, const Key&) = default;
};

// Decodes one key from the start of the bytes a terminal sent (UTF-8 text, control
// codes, escape sequences). Result: the key and how many bytes it used; nullopt when
// the bytes are an incomplete prefix that more bytes may complete (the caller waits a
// moment for them; a lone Esc that stays alone is then decoded with `final` = true).
struct DecodedKey {
  Key key;
  std::size_t length = 0;
};
std::optional<DecodedKey> decodeKey(std::string_view bytes, bool final);

enum class EditOutcome : uint8_t { Editing, Beep, Accepted, Break };

// The line being edited: code page 437 bytes, a cursor and the insert/overwrite mode.
class LineEditor {
 public:
  static constexpr std::size_t kMaxLength = 255;

  EditOutcome feed(Key key);
  std::string_view text() const { return text_; }
  std::size_t cursor() const { return cursor_; }
  bool overwrite() const { return overwrite_; }
  void clear();

 private:
  std::string text_;       // the line, never longer than kMaxLength
  std::size_t cursor_ = 0;  // insertion point, 0..text_.size()
  bool overwrite_ = false;  // toggled by Ins
};

enum class ParseResult : uint8_t { Accepted, Redo, Overflow };

// Parses one value per target from an accepted line. Writes the targets only when the
// result is Accepted.
ParseResult parseValues(std::string_view line, std::span<const InputTarget> targets);

// Where the dialogue writes (code page 437 text) and where it gets its lines.
class DialogueIo {
 public:
  virtual ~DialogueIo() = default;
  virtual void write(std::string_view text) = 0;
  enum class Status : uint8_t { Line, Break, EndOfInput };
  // Reads one line and shows it as typed (no line end). On Break the typed text is
  // shown and nothing else.
  virtual Status readLine(std::string& line) = 0;
};

// Prompt, "? ", a line, a line end, parse; a refused line is answered ("Redo from
// start", after "Overflow" for a value out of range) and asked again. Returns Line once
// a line is accepted and the targets are written, or Break / EndOfInput as read.
DialogueIo::Status runInputDialogue(std::string_view prompt, std::span<const InputTarget> targets,
                                    DialogueIo& io);

}  // namespace apfel
