// The prompt-and-answer loop of the dialogue, on top of the line reader of a backend.
#include <span>
#include <string>
#include <string_view>

#include "platform/input_dialogue.h"
#include "platform/value_parser.h"

namespace apfel {

void runInputDialogue(std::string_view prompt, std::span<const InputTarget> targets, DialogueIo& io) {
  std::string line;
  for (;;) {
    io.write(prompt);
    io.write("? ");
    line.clear();
    switch (io.readLine(line)) {
      case DialogueIo::Status::Line: break;
      case DialogueIo::Status::Break: throw ProgramBreak{};
      case DialogueIo::Status::EndOfInput: throw InputEnded{};
    }
    io.write("\n");
    switch (parseValues(line, targets)) {
      case ParseResult::Accepted:
        return;
      case ParseResult::Overflow:
        io.write("\nOverflow");
        break;
      case ParseResult::Redo:
        break;
    }
    // The empty line before the answer keeps it apart from the typed line.
    io.write("\nRedo from start\n");
  }
}

}  // namespace apfel
