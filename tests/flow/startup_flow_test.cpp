// Whole runs on the scripted backend, from the first prompt to the exit: the dialogue,
// the set-up, the fatal paths and the shutdown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/program.h"
#include "platform/forwarding_services.h"
#include "platform/scripted/scripted_services.h"

namespace apfel {
namespace {

const std::string kDepthPrompt = "Rechentiefe? ";
// The texts are CP437 bytes: \x84 is the a umlaut. The escape ends only because r is no hex digit;
// a digit or a letter from a to f there would be read as part of it.
const std::string kZ0Prompt = "Konstante z0 (Real, Imagin\x84r)? ";

// One run with its own backend, state and a single picture thread. The exit code starts at -1, so
// a test that never calls go() cannot pass its check for 0.
struct ViewerRun {
  ScriptedServices services;
  ProgramState state;
  PictureThreads threads{1};
  int exitCode = -1;

  void go() { exitCode = runApfel(services, state, threads); }
};

Key character(char c) { return Key{KeyKind::Character, static_cast<uint8_t>(c)}; }

TEST(StartUpFlow, EscAfterTheFirstPictureEndsOnTheTextScreen) {
  ViewerRun run;
  run.services.answer("50");
  run.services.answer("0,0");
  // The key lies in the buffer before the first prompt, yet the dialogue takes its lines from the
  // answers and all 307200 pixels are plotted before Esc ends the run.
  run.services.keyboard.push_back(KeyString::character(kEsc));  // pressed during rendering
  run.services.pointer = {{100, 60, false}};
  run.go();

  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(run.services.ended);
  // Esc in the first corner still lets the text for the second one appear before the text screen
  // returns.
  EXPECT_EQ(run.services.transcript,
            kDepthPrompt + "50\n" + kZ0Prompt + "0,0\n[graphics]1. Ecke:\n2. Ecke:\n[text]");
  EXPECT_EQ(run.state.depth, 50);
  EXPECT_EQ(run.state.z0, (Complex{0, 0}));
  // The binary32 value nearest 0.00875, written in hexadecimal so that the comparison holds to the
  // last bit.
  EXPECT_EQ(run.state.view.step, 0x1.1eb852p-7f);
  EXPECT_EQ(run.services.plottedPixels, 640 * 480);
  EXPECT_EQ(run.services.screen.mode(), Screen::Mode::Text);
  EXPECT_EQ(run.services.screen.columns(), 80);
  EXPECT_EQ(run.services.screen.rows(), 25);
  EXPECT_EQ(run.services.screen.cursorRow(), 1);
  EXPECT_EQ(run.services.screen.cursorColumn(), 1);
  EXPECT_EQ(run.state.running, 0);
}

TEST(StartUpFlow, FaultyLinesAreAskedAgainAndEditedLinesCount) {
  ViewerRun run;
  run.services.answer("abc");
  // A number, but above 32767, the largest signed 16-bit integer: Overflow is told before the
  // redo, where "abc" gets the redo alone.
  run.services.answer("40000");
  // "5x0", then Left, Backspace removes the x: "50".
  run.services.keyLine({character('5'), character('x'), character('0'), {KeyKind::Left, 0},
                        {KeyKind::Backspace, 0}, {KeyKind::Enter, 0}});
  // One value where two are asked for: the line is dropped whole, and the next answer must give
  // both parts again.
  run.services.answer("1");
  run.services.answer("1,2");
  run.services.pointerPresent = false;
  run.go();

  // The edited line stands in the transcript as "50", its final text, without the x or the editing
  // keys.
  EXPECT_EQ(run.services.transcript,
            kDepthPrompt + "abc\n\nRedo from start\n" + kDepthPrompt + "40000\n\nOverflow\nRedo from start\n" +
                kDepthPrompt + "50\n" + kZ0Prompt + "1\n\nRedo from start\n" + kZ0Prompt + "1,2\n" +
                "[graphics][text]Keine Maus f\x81r Zoom vorhanden!\n");
  EXPECT_EQ(run.state.depth, 50);
  EXPECT_EQ(run.state.z0, (Complex{1, 2}));
  // No pointer: the message stands on row 1, the cursor at the start of row 2.
  EXPECT_EQ(run.services.screen.cursorRow(), 2);
  EXPECT_EQ(run.services.screen.cursorColumn(), 1);
  // The missing pointer is noticed after the switch to graphics but before any rendering.
  EXPECT_EQ(run.services.plottedPixels, 0);
  EXPECT_EQ(run.exitCode, 0);
}

TEST(StartUpFlow, Z0SquaredBeyondTheRangeOverflowsBeforeTheGraphicsScreen) {
  ViewerRun run;
  run.services.answer("50");
  // The square is 1E40, far beyond the binary32 limit of about 3.4E38, so the run ends with no
  // [graphics] in its transcript.
  run.services.answer("1E20,0");
  run.go();
  EXPECT_EQ(run.services.transcript, kDepthPrompt + "50\n" + kZ0Prompt + "1E20,0\n\nOverflow\n");
  EXPECT_TRUE(run.services.ended);
  EXPECT_EQ(run.exitCode, 0);
}

TEST(StartUpFlow, SquaredModulusOverflowAtTheFirstPixelIsReportedOnTheClearedScreen) {
  // The overflow does not hang on the depth: zero and a negative one reach it as well.
  for (const char* depth : {"50", "0", "-1"}) {
    ViewerRun run;
    run.services.answer(depth);
    // Chosen to pass the set-up and fail later: with z0 = (x, y), x*x - y*y and 2*x*y are both
    // about 2.83E38 and fit binary32, but x*x + y*y is about 4E38 and does not.
    run.services.answer("1.8477591E19,7.6536686E18");
    run.services.interactive = true;
    run.go();
    EXPECT_EQ(run.services.transcript, kDepthPrompt + depth + "\n" + kZ0Prompt +
                                           "1.8477591E19,7.6536686E18\n[graphics]\nOverflow\n\n"
                                           "Hit any key to return to system\n[text]")
        << depth;
    EXPECT_EQ(run.services.plottedPixels, 0) << depth;
    EXPECT_EQ(run.exitCode, 0);
  }
}

TEST(StartUpFlow, BreakAtAPromptEndsAfterTheTypedText) {
  ViewerRun run;
  run.services.answer("7");
  // Break comes in the middle of the line: "1," stays in the transcript with "*Break*" right
  // behind it, and z0 keeps its initial zeros while the depth already entered stands.
  run.services.keyLine({character('1'), character(','), {KeyKind::Break, 0}});
  run.services.interactive = true;
  run.go();
  EXPECT_EQ(run.services.transcript,
            kDepthPrompt + "7\n" + kZ0Prompt + "1,*Break*\nHit any key to return to system\n");
  EXPECT_EQ(run.state.depth, 7);
  EXPECT_EQ(run.state.z0, (Complex{0, 0}));
  EXPECT_EQ(run.exitCode, 0);
}

// Services that wrap the scripted backend and log the texts shown, the key waits and the
// end, so that the closing step is seen from above the backend.
class ClosingLog final : public ForwardingServices {
 public:
  ScriptedServices scripted;
  std::vector<std::string> log;

  // The base is constructed before the member scripted, so its constructor may bind this reference
  // but must not use the backend yet.
  ClosingLog() : ForwardingServices(scripted) {}
  void showText(std::string_view cp437) override {
    log.emplace_back(cp437);
    ForwardingServices::showText(cp437);
  }
  void awaitKey() override {
    log.emplace_back("<key>");
    ForwardingServices::awaitKey();
  }
  void fatalShown(std::string_view message) override {
    log.push_back("<fatal " + std::string(message) + ">");
    ForwardingServices::fatalShown(message);
  }
  [[noreturn]] void endProgram() override {
    // Logged before forwarding, as the call below does not return; an entry added after it would
    // never be made.
    log.emplace_back("<end>");
    ForwardingServices::endProgram();
  }
};

// The program flow writes "*Break*" and runs the closing step through whatever services it
// is given: the message, then the key, then the end; with nobody at the screen straight
// the end.
TEST(StartUpFlow, TheClosingStepIsTheFlowsAndWaitsForTheKeyAfterItsMessage) {
  const std::vector<std::string> closing = {"\n", "Hit any key to return to system", "<key>", "\n", "<end>"};
  for (const bool attended : {true, false}) {
    SCOPED_TRACE(attended ? "attended" : "unattended");
    ClosingLog breaking;
    breaking.scripted.answer("7");
    breaking.scripted.keyLine({character('1'), {KeyKind::Break, 0}});
    breaking.scripted.interactive = attended;
    breaking.scripted.keyboard.push_back(KeyString::character('x'));  // on its way before the message
    ProgramState state;
    PictureThreads threads(1);
    EXPECT_EQ(runApfel(breaking, state, threads), 0);
    // The log starts here, not at the prompts: prompts and typed text reach the transcript without
    // passing through showText.
    std::vector<std::string> afterBreak = {"*Break*"};
    if (attended) {
      afterBreak.insert(afterBreak.end(), closing.begin(), closing.end());
    } else {
      afterBreak.emplace_back("<end>");
    }
    EXPECT_EQ(breaking.log, afterBreak);
    // The x typed ahead is used up when the closing step waits for a key, and is still in the
    // buffer when nobody is at the screen.
    EXPECT_EQ(breaking.scripted.keyboard.empty(), attended);
    EXPECT_TRUE(breaking.scripted.ended);

    ClosingLog failing;
    failing.scripted.answer("7");
    failing.scripted.answer("1E20,0");
    failing.scripted.interactive = attended;
    ProgramState overflowing;
    EXPECT_EQ(runApfel(failing, overflowing, threads), 0);
    // An overflow is also announced through fatalShown, after its text and before the closing
    // step; a Break has no such entry.
    std::vector<std::string> expected = {"\n", "Overflow", "\n", "<fatal Overflow>"};
    if (attended) {
      expected.insert(expected.end(), closing.begin(), closing.end());
    } else {
      expected.emplace_back("<end>");
    }
    EXPECT_EQ(failing.log, expected);
  }
}

TEST(StartUpFlow, EndOfInputAtAPromptEndsCleanly) {
  ViewerRun run;
  // Only the depth is answered, so input runs out at the z0 prompt. The transcript stops right
  // after that prompt, with no message or closing text.
  run.services.answer("12");
  run.go();
  EXPECT_EQ(run.services.transcript, kDepthPrompt + "12\n" + kZ0Prompt);
  EXPECT_TRUE(run.services.ended);
  EXPECT_EQ(run.exitCode, 0);
}

TEST(StartUpFlow, HugeZ0GivesAZeroStepAndAOneColourPicture) {
  ViewerRun run;
  run.services.answer("30");
  // The square, 1E36, still fits binary32, so unlike 1E20 this value gets through the set-up and
  // the picture is rendered.
  run.services.answer("1E18,0");
  run.services.keyboard.push_back(KeyString::character(kEsc));
  run.services.pointer = {{5, 5, false}};
  run.go();
  // With a zero step and equal x limits there is no distance between neighbouring pixels; the run
  // must still come to its normal end.
  EXPECT_EQ(run.state.view.step, 0.0f);
  EXPECT_EQ(run.state.view.xMin, run.state.view.xMax);
  EXPECT_EQ(run.exitCode, 0);
}

}  // namespace
}  // namespace apfel
