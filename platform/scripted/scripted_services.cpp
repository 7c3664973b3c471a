/*
 * Plays a session from prepared queues of answers, keys and pointer states, and records what the
 * program does. Each answer is a list of keys that goes through a real LineEditor, so editing keys
 * and beeps behave as in live input. The number of pointer polls serves as the clock: it decides
 * when scheduled keys arrive and when the screen counts as closed, which then surfaces as an
 * exception from the calls that check for it.
 */
#include "platform/scripted/scripted_services.h"

#include "platform/dimensions.h"
#include "platform/input_dialogue.h"
#include "platform/line_editor.h"

namespace apfel {

namespace {

// The scripted device has two buttons.
constexpr int16_t kScriptedButtons = 2;

// Feeds the scripted keys of one answer to a line editor, as a terminal user types.
class ScriptedDialogue : public DialogueIo {
 public:
  explicit ScriptedDialogue(ScriptedServices& services) : services_(services) {}

  void write(std::string_view text) override { services_.write(text); }

  Status readLine(std::string& line) override {
    if (services_.dialogue.empty()) return Status::EndOfInput;
    const std::vector<Key> keys = std::move(services_.dialogue.front());
    // The whole entry leaves the queue before any key is fed, so keys after an Enter or Break are
    // dropped rather than carried into the next line.
    services_.dialogue.pop_front();
    LineEditor editor;
    for (const Key& key : keys) {
      const EditOutcome outcome = editor.feed(key);
      if (outcome == EditOutcome::Beep) ++services_.beeps;
      if (outcome == EditOutcome::Accepted || outcome == EditOutcome::Break) {
        line.assign(editor.text());
        services_.write(line);
        return outcome == EditOutcome::Accepted ? Status::Line : Status::Break;
      }
    }
    // Keys ran out before Enter: the input ended in the middle of a line.
    return Status::EndOfInput;
  }

 private:
  ScriptedServices& services_;
};

}  // namespace

void ScriptedServices::answer(std::string_view cp437Line) {
  std::vector<Key> keys;
  // The cast keeps bytes above 0x7F in range: where char is signed, 0x84 would otherwise turn into
  // a huge code that the editor ignores.
  for (const char c : cp437Line) keys.push_back(Key{KeyKind::Character, static_cast<uint8_t>(c)});
  keys.push_back(Key{KeyKind::Enter, 0});
  dialogue.push_back(std::move(keys));
}

void ScriptedServices::keyLine(std::vector<Key> keys) { dialogue.push_back(std::move(keys)); }

void ScriptedServices::showText(std::string_view cp437) {
  transcript += cp437;
  screen.writeText(cp437);
}

void ScriptedServices::setGraphicsMode() {
  transcript += "[graphics]";
  ScreenServices::setGraphicsMode();
}

void ScriptedServices::setTextMode() {
  transcript += "[text]";
  ScreenServices::setTextMode();
}

void ScriptedServices::plotPixel(int16_t x, int16_t y, int16_t colour) {
  // Checked only in the last column, so a picture drawn row by row from the left stops near a
  // row's end; the throw comes before that pixel is counted or drawn.
  if (x == kScreenWidth - 1) endIfClosed();
  ++plottedPixels;
  ScreenServices::plotPixel(x, y, colour);
}

void ScriptedServices::inputValues(std::string_view prompt, std::span<const InputTarget> targets) {
  ScriptedDialogue io(*this);
  runInputDialogue(prompt, targets, io);
}

KeyString ScriptedServices::readKey() {
  endIfClosed();
  if (keyboard.empty()) return {};
  const KeyString key = keyboard.front();
  keyboard.pop_front();
  return key;
}

int16_t ScriptedServices::resetPointer() { return pointerPresent ? kScriptedButtons : int16_t{0}; }

PointerState ScriptedServices::pointerStatus() {
  endIfClosed();
  for (const auto& [poll, key] : keysAtPoll) {
    // Compared before the count goes up, so a key scheduled for this poll can be read right after
    // it.
    if (poll == pollCount) keyboard.push_back(key);
  }
  ++pollCount;
  const PointerState state = pointer.empty() ? PointerState{} : pointer.front();
  // The last state stays in the queue and answers every later poll.
  if (pointer.size() > 1) pointer.pop_front();
  return state;
}

void ScriptedServices::setWindowTitle(std::string_view text) { windowTitles.emplace_back(text); }

void ScriptedServices::showNotice(std::string_view line) {
  if (screen.mode() == Screen::Mode::Graphics) notices.emplace_back(pollCount, line);
}

void ScriptedServices::awaitKey() {
  endIfClosed();
  // Keys already waiting are discarded, and the call returns without waiting for a new one.
  keyboard.clear();
}

void ScriptedServices::endIfClosed() const {
  // A negative closeAtPoll never closes. With 3, the poll that raises the count to 3 still answers
  // and the next check throws, but only while the graphics screen shows.
  if (closeAtPoll >= 0 && pollCount >= closeAtPoll && screen.mode() == Screen::Mode::Graphics) throw ScreenClosed{};
}

void ScriptedServices::endProgram() {
  // Set first, because the base call leaves by throwing ProgramExit.
  ended = true;
  ScreenServices::endProgram();
}

}  // namespace apfel
