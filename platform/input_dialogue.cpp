// The prompt-and-answer loop of the dialogue, on top of the line reader of a backend.
#include <span>
#include <string>
#include <string_view>

#include "platform/input_dialogue.h"
#include "platform/value_parser.h"

namespace apfel {

DialogueIo::Status runInputDialogue(std::string_view prompt, std::span<const InputTarget> targets,
                                    DialogueIo& io) {
  std::string line;
  for (;;) {
    io.write(prompt);
    io.write("? ");
    line.clear();
    const DialogueIo::Status status = io.readLine(line);
    if (status != DialogueIo::Status::Line) return status;
    io.write("\n");
    switch (parseValues(line, targets)) {
      case ParseResult::Accepted:
        return DialogueIo::Status::Line;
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
