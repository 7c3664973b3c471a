// Where the start-up dialogue gets its lines on the page: typed into the line editor on
// the page's terminal, redrawn after each key.
#pragma once

#include <string>

#include "platform/input_dialogue.h"
#include "platform/typed_line.h"
#include "platform/web/page_terminal.h"

namespace apfel {

class PageLines final : public DialogueIo {
 public:
  explicit PageLines(PageTerminal& terminal) : terminal_(terminal), line_(terminal) {}

  void write(std::string_view text) override { terminal_.write(text); }
  // The page's terminal never ends its input: Line or Break.
  Status readLine(std::string& line) override;

 private:
  PageTerminal& terminal_;
  TypedLine line_;
};

}  // namespace apfel
