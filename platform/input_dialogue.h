// The prompt/answer dialogue of inputValues over any line source. No terminal in here.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/services.h"

namespace apfel {

// Where the dialogue writes (code page 437 text) and where it gets its lines.
class DialogueIo {
 public:
  virtual ~DialogueIo() = default;
  virtual void write(std::string_view text) = 0;
  enum class Status : uint8_t { Line, Break, EndOfInput };
  // Reads one line and shows it as typed (no line end). On Break the typed text is
  // shown and nothing else.
  virtual Status readLine(std::string& line) = 0;
};

// Prompt, "? ", a line, a line end, parse; a refused line is answered ("Redo from
// start", after "Overflow" for a value out of range) and asked again. Returns once a
// line is accepted and the targets are written. A Break read throws ProgramBreak, the
// typed text standing as it is; the end of input throws InputEnded. This is the whole
// of inputValues on a backend's line source.
void runInputDialogue(std::string_view prompt, std::span<const InputTarget> targets, DialogueIo& io);

}  // namespace apfel
