#include "platform/desktop/terminal_dialogue.h"

#include <algorithm>
#include <csignal>

namespace apfel {

void EditedLines::write(std::string_view text) {
  const std::size_t lineEnd = text.rfind('\n');
  if (lineEnd == std::string_view::npos) {
    row_ += text;
  } else {
    row_.assign(text.substr(lineEnd + 1));
  }
  console_.write(text);
}

void EditedLines::rewrite() {
  // Whatever the terminal showed meanwhile stays above; the cursor is at the start of a
  // row the shell left, or still on the line.
  console_.writeControl("\r\x1b[K");
  console_.setColumn(0);
  console_.write(row_);
  line_.anchor();
  line_.redraw(false);
}

DialogueIo::Status EditedLines::readLine(std::string& line) {
  line_.start();
  for (;;) {
    const TerminalKeys::Result result = keys_.next(-1);
    if (result.status == TerminalKeys::Status::Continued) {
      if (console_.showsEditing()) rewrite();
      continue;
    }
    if (result.status != TerminalKeys::Status::Key) {
      line_.redraw(true);
      return Status::EndOfInput;
    }
    // Ctrl-Z stops the process as the terminal's own key would (its signal keys are
    // off); the continuation writes the line anew.
    if (result.key.kind == KeyKind::Suspend) std::raise(SIGTSTP);
    if (const auto status = line_.take(result.key, keys_.keyWaiting(), line)) return *status;
  }
}

DialogueIo::Status ReadLines::readLine(std::string& line) {
  std::size_t end;
  while ((end = input_.find('\n')) == std::string::npos && !ended_) {
    if (terminal_.read(input_, -1) == Terminal::ReadStatus::End) ended_ = true;
  }
  if (end == std::string::npos && input_.empty()) return Status::EndOfInput;
  // The last line may lack its line end; a CR before the line end belongs to it.
  std::string_view raw(input_.data(), std::min(end, input_.size()));
  if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
  line = charset_.lineToCp437(raw);
  if (line.size() > LineEditor::kMaxLength) line.resize(LineEditor::kMaxLength);
  input_.erase(0, end == std::string::npos ? input_.size() : end + 1);
  console_.write(line);
  return Status::Line;
}

void PlainLines::write(std::string_view text) {
  if (echoedLineEnd_ && text.starts_with('\n')) text.remove_prefix(1);
  echoedLineEnd_ = false;
  console_.write(text);
}

DialogueIo::Status PlainLines::readLine(std::string& line) {
  terminal_.setLineMode(true);
  std::size_t end;
  bool ended = false;
  while ((end = input_.find_first_of("\n\x03")) == std::string::npos && !ended) {
    // A stop and continuation changes nothing here: the terminal still holds the line.
    if (terminal_.read(input_, -1) == Terminal::ReadStatus::End) ended = true;
  }
  terminal_.setLineMode(false);
  if (end == std::string::npos && input_.empty()) return Status::EndOfInput;
  const bool broken = end != std::string::npos && input_[end] == '\x03';
  line = charset_.lineToCp437(std::string_view(input_).substr(0, std::min(end, input_.size())));
  if (line.size() > LineEditor::kMaxLength) line.resize(LineEditor::kMaxLength);
  input_.erase(0, end == std::string::npos ? input_.size() : end + 1);
  if (broken || end == std::string::npos) {
    // The echo left the cursor after the typed text.
    console_.setColumn(columnAfter(console_.column(), static_cast<int>(line.size()), console_.width()));
    return broken ? Status::Break : Status::EndOfInput;
  }
  console_.setColumn(0);
  echoedLineEnd_ = true;
  return Status::Line;
}

}  // namespace apfel
