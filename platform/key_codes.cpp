/*
 * Translates a decoded terminal key into a character code or an extended scan code through one
 * stateless switch.
 */
#include "platform/key_codes.h"

namespace apfel {

KeyString keyFromTerminal(const Key& key) {
  switch (key.kind) {
    // The cast keeps a single byte, so the character must already be converted: U+00E9 has to
    // arrive as 0x82, its code page 437 byte.
    case KeyKind::Character: return KeyString::character(static_cast<char>(key.character));
    case KeyKind::Backspace: return KeyString::character('\b');
    case KeyKind::Enter: return KeyString::character('\r');
    case KeyKind::Escape: return KeyString::character(kEsc);
    // Control codes count letters from A = 1, so Ctrl-C is 3.
    case KeyKind::Break: return KeyString::character(3);
    case KeyKind::EraseLine: return KeyString::character(21);  // Ctrl-U
    case KeyKind::Suspend: return KeyString::character(26);    // Ctrl-Z
    case KeyKind::Delete: return KeyString::extended(scan::kDelete);
    case KeyKind::Left: return KeyString::extended(scan::kLeft);
    case KeyKind::Right: return KeyString::extended(scan::kRight);
    case KeyKind::Home: return KeyString::extended(scan::kHome);
    case KeyKind::End: return KeyString::extended(scan::kEnd);
    case KeyKind::Insert: return KeyString::extended(scan::kInsert);
    case KeyKind::WordLeft: return KeyString::extended(scan::kCtrlLeft);
    case KeyKind::WordRight: return KeyString::extended(scan::kCtrlRight);
    case KeyKind::Up: return KeyString::extended(scan::kUp);
    case KeyKind::Down: return KeyString::extended(scan::kDown);
    // Unknown keys leave the switch and give the empty KeyString; with no default label, compilers
    // can warn about an unhandled kind.
    case KeyKind::Other: break;
  }
  return {};
}

}  // namespace apfel
