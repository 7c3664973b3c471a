// The line editor of the dialogue: keys in, line, cursor, beeps and an outcome out.
//
// A beep answers a key that is refused (a character that no longer fits) or that has
// no function here (Up, Down). A key that cannot act because the cursor stands at an
// edge of the line (Backspace or Left at the start, Del or Right at the end, a word
// move with no word left to move over) is ignored without a beep: it is harmless, and
// a held-down key that repeats against the edge should not beep on every repeat.
#include <cstddef>

#include "platform/keys.h"
#include "platform/line_editor.h"

namespace apfel {

namespace {

// Words are separated by blanks and by the commas between the values.
bool isSeparator(char c) { return c == ' ' || c == ','; }

}  // namespace

void LineEditor::clear() {
  text_.clear();
  cursor_ = 0;
  overwrite_ = false;  // every new line starts in insert mode
}

EditOutcome LineEditor::feed(Key key) {
  switch (key.kind) {
    case KeyKind::Character: {
      // Anything outside code page 437's printable range is no character of the line.
      if (key.character < 0x20 || key.character > 0xFF) return EditOutcome::Editing;
      const char c = static_cast<char>(key.character);
      if (overwrite_ && cursor_ < text_.size()) {
        text_[cursor_++] = c;  // replacing never lengthens the line, even when full
        return EditOutcome::Editing;
      }
      if (text_.size() >= kMaxLength) return EditOutcome::Beep;
      text_.insert(cursor_++, 1, c);
      return EditOutcome::Editing;
    }
    case KeyKind::Backspace:
      if (cursor_ > 0) text_.erase(--cursor_, 1);
      return EditOutcome::Editing;
    case KeyKind::Delete:
      if (cursor_ < text_.size()) text_.erase(cursor_, 1);
      return EditOutcome::Editing;
    case KeyKind::Left:
      if (cursor_ > 0) --cursor_;
      return EditOutcome::Editing;
    case KeyKind::Right:
      if (cursor_ < text_.size()) ++cursor_;
      return EditOutcome::Editing;
    case KeyKind::Home:
      cursor_ = 0;
      return EditOutcome::Editing;
    case KeyKind::End:
      cursor_ = text_.size();
      return EditOutcome::Editing;
    case KeyKind::Insert:
      overwrite_ = !overwrite_;
      return EditOutcome::Editing;
    case KeyKind::WordLeft:
      // To the start of the word left of the cursor (or of the one it stands in).
      while (cursor_ > 0 && isSeparator(text_[cursor_ - 1])) --cursor_;
      while (cursor_ > 0 && !isSeparator(text_[cursor_ - 1])) --cursor_;
      return EditOutcome::Editing;
    case KeyKind::WordRight:
      // Past the word under the cursor, to the start of the next one (or the end).
      while (cursor_ < text_.size() && !isSeparator(text_[cursor_])) ++cursor_;
      while (cursor_ < text_.size() && isSeparator(text_[cursor_])) ++cursor_;
      return EditOutcome::Editing;
    case KeyKind::Up:
    case KeyKind::Down:
      return EditOutcome::Beep;
    case KeyKind::Escape:
    case KeyKind::EraseLine:
      // The line goes; the insert/overwrite mode stays as the user set it.
      text_.clear();
      cursor_ = 0;
      return EditOutcome::Editing;
    case KeyKind::Enter:
      return EditOutcome::Accepted;
    case KeyKind::Break:
      return EditOutcome::Break;
    case KeyKind::Suspend:
    case KeyKind::Other:
      return EditOutcome::Editing;
  }
  return EditOutcome::Editing;
}

}  // namespace apfel
