#include "platform/web/page_lines.h"

#include "platform/desktop/key_codes.h"

namespace apfel {

DialogueIo::Status PageLines::readLine(std::string& line) {
  editor_.clear();
  int anchor = terminal_.column();
  if (anchor >= PageTerminal::kColumns) {
    // The prompt filled its row: the line starts on the next one.
    terminal_.write("\n");
    anchor = 0;
  }
  view_ = LineView{PageTerminal::kColumns, anchor, 0};
  for (;;) {
    Key key = *terminal_.nextKey(-1);
    if (key.kind == KeyKind::Character) {
      const auto byte = terminal_.toCp437(key.character);
      if (!byte || *byte < 0x20) {
        terminal_.beep();  // no such character in the code page
        continue;
      }
      key.character = *byte;
    }
    switch (editor_.feed(key)) {
      case EditOutcome::Editing:
        // Keys already waiting (pasted text) are taken in before the line is redrawn.
        if (!terminal_.keyWaiting()) redraw(false);
        break;
      case EditOutcome::Beep:
        terminal_.beep();
        break;
      case EditOutcome::Accepted:
        redraw(true);
        line.assign(editor_.text());
        return Status::Line;
      case EditOutcome::Break:
        redraw(true);
        line.assign(editor_.text());
        return Status::Break;
    }
  }
}

void PageLines::redraw(bool atEnd) {
  const std::string_view text = editor_.text();
  const int length = static_cast<int>(text.size());
  shown_.clear();
  terminal_.toTerminalSet(text, shown_);
  output_.clear();
  redrawLine(view_, shown_, length, static_cast<int>(editor_.cursor()), atEnd, output_);
  terminal_.writeControl(output_);
  if (atEnd) terminal_.setColumn(columnAfter(view_.anchorColumn, length, PageTerminal::kColumns));
}

KeyString readKeyString(const Key& key) {
  switch (key.kind) {
    case KeyKind::Character: return KeyString::character(static_cast<char>(key.character));
    case KeyKind::Backspace: return KeyString::character('\b');
    case KeyKind::Enter: return KeyString::character('\r');
    case KeyKind::Escape: return KeyString::character(kEsc);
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
    case KeyKind::Other: break;
  }
  return {};
}

}  // namespace apfel
