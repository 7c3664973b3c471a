// The scripted backend the tests drive: an in-memory screen, scripted answer lines or
// keystrokes for the dialogue, a keyboard buffer, pointer states, and a transcript of
// every text written.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/keys.h"
#include "platform/screen_services.h"

namespace apfel {

class ScriptedServices : public ScreenServices {
 public:
  // Dialogue input: each entry is one answer line; Enter is implied. An entry may hold
  // editing keys instead (see keyLine); when the lines run out, the dialogue sees the
  // end of input.
  std::deque<std::vector<Key>> dialogue;
  void answer(std::string_view cp437Line);  // appends one plain line
  void keyLine(std::vector<Key> keys);      // appends keys fed to the line editor as typed

  // Keyboard buffer read by readKey, oldest first.
  std::deque<KeyString> keyboard;
  // Keys that arrive in the keyboard buffer when the pointer has been polled (function
  // 3) that many times, checked before each poll is answered.
  std::vector<std::pair<int, KeyString>> keysAtPoll;

  // Pointer states, one per function-3 poll; the last one repeats when they run out.
  bool pointerPresent = true;
  std::deque<PointerState> pointer;
  int pollCount = 0;
  // The window is closed when the pointer has been polled that many times (-1: never):
  // from then on, while the graphics screen shows, each call that waits or polls (a
  // pointer poll, readKey, awaitKey, the end of a row of pixels) throws ScreenClosed.
  int closeAtPoll = -1;

  // Everything written as text, in code page 437, with "\n" for each line end, and
  // markers "[graphics]", "[text]" for the mode switches.
  std::string transcript;
  bool interactive = false;  // whether somebody waits at the screen for a key

  std::vector<std::string> windowTitles;  // every setWindowTitle text, in order
  // Every showNotice line while the graphics screen showed, each with the pointer polls
  // made before it.
  std::vector<std::pair<int, std::string>> notices;
  long plottedPixels = 0;  // plotPixel calls so far
  int beeps = 0;            // keys the line editor refused
  bool ended = false;       // endProgram was reached

  void setGraphicsMode() override;
  void setTextMode() override;
  void plotPixel(int16_t x, int16_t y, int16_t colour) override;
  void inputValues(std::string_view prompt, std::span<const InputTarget> targets) override;
  KeyString readKey() override;
  void setWindowTitle(std::string_view text) override;
  void showNotice(std::string_view line) override;
  void showText(std::string_view cp437) override;
  bool attended() const override { return interactive; }
  // Takes no key: the keyboard buffer is emptied.
  void awaitKey() override;
  [[noreturn]] void endProgram() override;

  // Writes text to the transcript and the screen at the cursor ("\n": line end).
  void write(std::string_view text) { showText(text); }

 protected:
  int16_t resetPointer() override;
  PointerState pointerStatus() override;

 private:
  void endIfClosed() const;
};

}  // namespace apfel
