// The prompt-and-answer dialogue on a fake line source: transcript and targets.
#include <bit>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/input_dialogue.h"

namespace apfel {
namespace {

using Status = DialogueIo::Status;

// Hands out scripted answers, echoes them as typed, and notes what the caller's
// targets held each time a line was asked for.
class FakeIo : public DialogueIo {
 public:
  struct Answer {
    Status status;
    std::string line;
  };
  // Taken from the front; what is left after a run shows how many lines were never asked for.
  std::deque<Answer> answers;
  std::string transcript;
  std::function<std::string()> snapshot;  // the targets, read at every readLine
  std::vector<std::string> seenAtRead;

  void write(std::string_view text) override { transcript += text; }

  Status readLine(std::string& line) override {
    // Runs before the answer is handed out, so it records what the earlier lines did to the
    // targets.
    if (snapshot) seenAtRead.push_back(snapshot());
    // A dialogue that asks more often than scripted meets the end of input here instead of
    // repeating its prompt forever.
    if (answers.empty()) return Status::EndOfInput;
    const Answer a = answers.front();
    answers.pop_front();
    if (a.status != Status::EndOfInput) transcript += a.line;  // shown as typed
    // Set even at the end of input, so a test can check that such text is not stored.
    line = a.line;
    return a.status;
  }
};

TEST(InputDialogue, RefusedLinesAreAnsweredAndAskedAgain) {
  int16_t depth = 0;
  const InputTarget targets[] = {&depth};
  FakeIo io;
  // "abc" is no number, and 40000 exceeds 32767, the largest int16_t, which adds the Overflow
  // line. 2.5 is accepted and stored as 2.
  io.answers = {{Status::Line, "abc"}, {Status::Line, "40000"}, {Status::Line, "2.5"}};
  io.snapshot = [&] { return std::to_string(depth); };

  runInputDialogue("Rechentiefe", targets, io);
  EXPECT_EQ(io.transcript,
            "Rechentiefe? abc\n"
            "\n"
            "Redo from start\n"
            "Rechentiefe? 40000\n"
            "\n"
            "Overflow\n"
            "Redo from start\n"
            "Rechentiefe? 2.5\n");
  EXPECT_EQ(depth, 2);
  // Three reads, each still seeing 0: neither refused line touched the target.
  EXPECT_EQ(io.seenAtRead, (std::vector<std::string>{"0", "0", "0"}));
}

TEST(InputDialogue, TwoRealsAreWrittenTogetherOnceTheLineIsAccepted) {
  float re = 0.0f;
  float im = 0.0f;
  const InputTarget targets[] = {&re, &im};
  FakeIo io;
  // "1" has one value for two targets. In "1,1E39" the first value fits but the second is beyond
  // binary32 (about 3.4E38), so the whole line is refused and re must still be 0 at the third
  // read.
  io.answers = {{Status::Line, "1"}, {Status::Line, "1,1E39"}, {Status::Line, "-0.5,0.1"}};
  io.snapshot = [&] { return std::to_string(re) + " " + std::to_string(im); };

  runInputDialogue("Konstante z0 (Real, Imagin\x84r)", targets, io);
  EXPECT_EQ(io.transcript,
            "Konstante z0 (Real, Imagin\x84r)? 1\n"
            "\n"
            "Redo from start\n"
            "Konstante z0 (Real, Imagin\x84r)? 1,1E39\n"
            "\n"
            "Overflow\n"
            "Redo from start\n"
            "Konstante z0 (Real, Imagin\x84r)? -0.5,0.1\n");
  EXPECT_EQ(std::bit_cast<uint32_t>(re), std::bit_cast<uint32_t>(-0x1p-1f));
  // Comparing bits allows no tolerance: 0.1 must arrive as the binary32 value nearest to it.
  EXPECT_EQ(std::bit_cast<uint32_t>(im), std::bit_cast<uint32_t>(0x1.99999ap-4f));
  EXPECT_EQ(io.seenAtRead.size(), 3u);
  for (const std::string& seen : io.seenAtRead) EXPECT_EQ(seen, "0.000000 0.000000");
}

TEST(InputDialogue, BreakAndEndOfInputEndTheDialogueAtOnce) {
  for (const Status status : {Status::Break, Status::EndOfInput}) {
    // Starts at 77, which no scripted line contains, so any store would show.
    int16_t depth = 77;
    const InputTarget targets[] = {&depth};
    FakeIo io;
    // The refused "x" makes the ending come on a repeated prompt; the "5" behind it must not be
    // read.
    io.answers = {{Status::Line, "x"}, {status, "12"}, {Status::Line, "5"}};

    if (status == Status::Break) {
      EXPECT_THROW(runInputDialogue("Rechentiefe", targets, io), ProgramBreak);
    } else {
      EXPECT_THROW(runInputDialogue("Rechentiefe", targets, io), InputEnded);
    }
    // After Break the typed text stands as it is: no line end follows it here.
    const std::string typed = status == Status::Break ? "12" : "";
    EXPECT_EQ(io.transcript, "Rechentiefe? x\n\nRedo from start\nRechentiefe? " + typed);
    EXPECT_EQ(depth, 77);
    // Only the "5" is left: nothing was asked for after the ending.
    EXPECT_EQ(io.answers.size(), 1u);
  }
}

}  // namespace
}  // namespace apfel
