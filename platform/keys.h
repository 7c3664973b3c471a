// The keys of the line editor, as the terminal's key decoder and the scripted backend
// produce them.
#pragma once

#include <cstdint>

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

}  // namespace apfel
