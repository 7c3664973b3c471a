// A line of the start-up dialogue typed into the line editor on a terminal and redrawn
// there after each key. Where the keys come from, and what a stop or the end of the
// input does, is the backend's own.
#pragma once

#include <optional>
#include <string>

#include "platform/input_dialogue.h"
#include "platform/keys.h"
#include "platform/line_editor.h"
#include "platform/line_view.h"
#include "platform/text_terminal.h"

namespace apfel {

class TypedLine {
 public:
  explicit TypedLine(TextTerminal& terminal) : terminal_(terminal) {}

  // An empty line, starting at the output column.
  void start();
  // The line starts at the output column anew (on the next row when the prompt filled
  // its own); what it holds stays.
  void anchor();
  // One key typed; `moreWaiting`: further keys wait already (pasted text), so the line
  // is redrawn after the last of them. Returns Line or Break, with the line's text in
  // `line`, once the key ends the line; nullopt while it is edited.
  std::optional<DialogueIo::Status> take(Key key, bool moreWaiting, std::string& line);
  // Shows the line; atEnd: as it stands finished, the cursor just after it.
  void redraw(bool atEnd);

 private:
  TextTerminal& terminal_;
  LineEditor editor_;
  LineView view_;
  std::string shown_;   // the line in the terminal's set
  std::string output_;  // the bytes of one redraw, written at once
};

}  // namespace apfel
