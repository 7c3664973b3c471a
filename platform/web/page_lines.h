// Where the start-up dialogue gets its lines on the page: typed into the line editor on
// the page's terminal, redrawn after each key.
#pragma once

#include <string>

#include "platform/line_view.h"
#include "platform/input_dialogue.h"
#include "platform/line_editor.h"
#include "platform/web/page_terminal.h"

namespace apfel {

class PageLines final : public DialogueIo {
 public:
  explicit PageLines(PageTerminal& terminal) : terminal_(terminal) {}

  void write(std::string_view text) override { terminal_.write(text); }
  // The page's terminal never ends its input: Line or Break.
  Status readLine(std::string& line) override;

 private:
  void redraw(bool atEnd);

  PageTerminal& terminal_;
  LineEditor editor_;
  LineView view_;
  std::string shown_;   // the line as the terminal shows it
  std::string output_;  // the bytes of one redraw, written at once
};

}  // namespace apfel
