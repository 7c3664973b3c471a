#include "platform/typed_line.h"

namespace apfel {

void TypedLine::start() {
  editor_.clear();
  anchor();
}

void TypedLine::anchor() {
  const int width = terminal_.width();
  int anchor = terminal_.column();
  if (anchor >= width) {
    // The prompt filled its row: the line starts on the next one.
    terminal_.write("\n");
    anchor = 0;
  }
  view_ = LineView{width, anchor, 0};
}

std::optional<DialogueIo::Status> TypedLine::take(Key key, bool moreWaiting, std::string& line) {
  if (key.kind == KeyKind::Character) {
    const auto byte = terminal_.codePage().toCp437(key.character);
    if (!byte || *byte < 0x20) {
      terminal_.beep();  // no such character in the code page
      return std::nullopt;
    }
    key.character = *byte;
  }
  switch (editor_.feed(key)) {
    case EditOutcome::Editing:
      // Keys already waiting (pasted text) are taken in before the line is redrawn.
      if (!moreWaiting) redraw(false);
      return std::nullopt;
    case EditOutcome::Beep:
      terminal_.beep();
      return std::nullopt;
    case EditOutcome::Accepted:
      redraw(true);
      line.assign(editor_.text());
      return DialogueIo::Status::Line;
    case EditOutcome::Break:
      redraw(true);
      line.assign(editor_.text());
      return DialogueIo::Status::Break;
  }
  return std::nullopt;
}

void TypedLine::redraw(bool atEnd) {
  const std::string_view text = editor_.text();
  if (!terminal_.showsEditing()) {
    // The finished line is written once, as the dialogue shows it.
    if (atEnd) terminal_.write(text);
    return;
  }
  const int length = static_cast<int>(text.size());
  shown_.clear();
  terminal_.codePage().toTerminal(text, shown_);
  output_.clear();
  redrawLine(view_, shown_, length, static_cast<int>(editor_.cursor()), atEnd, output_);
  terminal_.writeControl(output_);
  if (atEnd) terminal_.setColumn(columnAfter(view_.anchorColumn, length, view_.width));
}

}  // namespace apfel
