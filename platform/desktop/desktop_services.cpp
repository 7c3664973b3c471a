/*
 * Serves the program's screen, keys and pointer from the terminal or from a window, depending on
 * whether graphics are showing. Text and pixels go to the ScreenServices base first, then to the
 * console or, at a refresh, from `screen` to the window. Pumping the window's events fills keys_,
 * which readKey and awaitOneKey empty. A closed window surfaces as ScreenClosed from pumpWindow,
 * so methods that pump can throw it.
 */
#include "platform/desktop/desktop_services.h"

#include <chrono>
#include <string>
#include <thread>

namespace apfel {

// console_ and terminalKeys_ keep references to terminal_ and charset_, which must therefore
// outlive them.
DesktopServices::DesktopServices()
    : charset_(localeCodeset()),
      console_(terminal_, charset_),
      terminalKeys_(terminal_, charset_),
      editedLines_(console_, terminalKeys_),
      readLines_(console_, terminal_, charset_),
      plainLines_(console_, terminal_, charset_) {}

DesktopServices::~DesktopServices() = default;

void DesktopServices::setGraphicsMode() {
  if (!window_) {
    // A driver that draws nowhere cannot show the screen to anybody: no display.
    if (!Window::displayReachable()) illegalFunctionCall();
    window_ = std::make_unique<Window>(charset_);
  }
  ScreenServices::setGraphicsMode();
  window_->refresh(screen, true);
  pumpWindow();
}

void DesktopServices::setTextMode() {
  window_.reset();
  ScreenServices::setTextMode();
  console_.clear();
}

void DesktopServices::plotPixel(int16_t x, int16_t y, int16_t colour) {
  ScreenServices::plotPixel(x, y, colour);
  // The clock is read only at a row's last column, so a picture plotted row by row costs one check
  // per row instead of one per pixel.
  if (x != kScreenWidth - 1 || !window_) return;
  if (Window::nowMs() - window_->lastPresentMs() < static_cast<uint64_t>(kRenderRefreshMs)) return;
  pumpWindow();
  window_->refresh(screen, true);
}

void DesktopServices::locate(int16_t row, int16_t column) {
  ScreenServices::locate(row, column);
  if (!graphicsShowing()) console_.moveTo(row, column);
}

void DesktopServices::showText(std::string_view cp437) {
  ScreenServices::showText(cp437);
  if (!graphicsShowing()) console_.write(cp437);
}

void DesktopServices::inputValues(std::string_view prompt, std::span<const InputTarget> targets) {
  // Redirected input is read by readLines_, a terminal that cannot move its cursor gets
  // plainLines_, and the rest edits, including a keyboard whose output goes to a file.
  DialogueIo& io = !terminal_.inputIsTerminal()                             ? static_cast<DialogueIo&>(readLines_)
                   : terminal_.outputIsTerminal() && !terminal_.movesCursor() ? static_cast<DialogueIo&>(plainLines_)
                                                                               : editedLines_;
  try {
    runInputDialogue(prompt, targets, io);
  } catch (const InputEnded&) {
    // What follows on the terminal starts on a row of its own.
    if (console_.column() != 0) console_.write("\n");
    throw;
  }
}

KeyString DesktopServices::readKey() {
  if (graphicsShowing()) {
    pumpWindow();
    window_->refresh(screen);
    return keys_.pop();
  }
  if (!terminal_.inputIsTerminal()) return {};
  // Zero rules out waiting for a first byte only: after a lone Esc, next still waits up to 50 ms
  // for the rest of a sequence.
  const TerminalKeys::Result result = terminalKeys_.next(0);
  if (result.status != TerminalKeys::Status::Key) return {};
  Key key = result.key;
  if (key.kind == KeyKind::Character) {
    // The decoder yields Unicode but the program works in code page 437: é arrives as U+00E9 and
    // leaves as 0x82. A character outside the page counts as no key.
    const auto byte = charset_.toCp437(key.character);
    if (!byte) return {};
    key.character = *byte;
  }
  return keyFromTerminal(key);
}

int16_t DesktopServices::resetPointer() {
  if (!graphicsShowing()) return 0;
  window_->hideSystemPointer();
  return kPointerButtons;
}

void DesktopServices::setWindowTitle(std::string_view text) {
  if (graphicsShowing()) window_->setTitle(text);
}

void DesktopServices::showNotice(std::string_view line) {
  if (!graphicsShowing()) return;
  std::string text(line);
  text += '\n';
  if (!terminal_.outputIsTerminal()) {
    terminal_.writeError(text);
    return;
  }
  // The text screen is not on the terminal while the window shows, so the column the
  // dialogue left is where the terminal's cursor still stands.
  if (console_.column() != 0) text.insert(0, 1, '\n');
  terminal_.write(text);
  console_.setColumn(0);
}

PointerState DesktopServices::pointerStatus() {
  if (!graphicsShowing()) return {};
  // Events first, so that what is presented fits the window as it now is.
  pumpWindow(kPointerWaitMs);
  window_->refresh(screen);
  const Window::Pointer pointer = window_->pointer();
  return {pointer.position.x, pointer.position.y, pointer.leftButton};
}

void DesktopServices::fatalShown(std::string_view message) {
  if (!graphicsShowing()) return;
  window_->refresh(screen);
  if (!attended()) {
    // Closes the window and clears the terminal first, so that the message written next stays
    // readable.
    setTextMode();
    terminal_.writeError(std::string(message) + "\n");
  }
}

void DesktopServices::awaitKey() {
  if (graphicsShowing()) window_->refresh(screen);
  pause(kClosingPauseMs);
  // Cleared after the pause, not before, so that keys typed ahead or during it cannot answer the
  // wait that follows.
  keys_.clear();
  terminalKeys_.discard();
  awaitOneKey();
}

void DesktopServices::pause(int milliseconds) {
  if (!graphicsShowing()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    return;
  }
  const uint64_t end = Window::nowMs() + static_cast<uint64_t>(milliseconds);
  for (uint64_t now = Window::nowMs(); now < end; now = Window::nowMs()) {
    // An event may end the wait early, so each round waits for what is left: 380 ms if one comes
    // 120 ms into a pause of 500. The loop's now < end keeps the unsigned difference from
    // wrapping.
    pumpWindow(static_cast<int>(end - now));
    window_->refresh(screen);
  }
}

void DesktopServices::awaitOneKey() {
  if (!graphicsShowing()) {
    // Only a stop and continue of the process repeats the wait; the end of the input finishes it
    // just as a key does, so a closed input cannot hang the program.
    while (terminalKeys_.next(-1).status == TerminalKeys::Status::Continued) {
    }
    return;
  }
  while (keys_.size() == 0) {
    pumpWindow(100);  // a closed window ends the wait from here
    window_->refresh(screen);
  }
  keys_.pop();
}

// Needs an existing window_; callers establish that first.
void DesktopServices::pumpWindow(int waitMs) {
  if (!window_->pumpEvents(keys_, waitMs)) throw ScreenClosed{};
}

}  // namespace apfel
