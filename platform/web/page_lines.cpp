#include "platform/web/page_lines.h"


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

}  // namespace apfel
