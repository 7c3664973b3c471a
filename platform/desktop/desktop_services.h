// The services for a real user: the text screen is the terminal the program was
// started from, the graphics screen a window; the keyboard of the graphics screen and
// the pointer are the window's.
#pragma once

#include <memory>

#include "platform/desktop/charset.h"
#include "platform/desktop/console.h"
#include "platform/desktop/terminal.h"
#include "platform/desktop/terminal_dialogue.h"
#include "platform/desktop/window.h"
#include "platform/key_codes.h"
#include "platform/key_ring.h"
#include "platform/screen_services.h"

namespace apfel {

// The start-up dialogue always runs on the terminal. Window keys wait in the keyboard
// buffer for readKey; Ctrl-C there is just code 3. A window closed, or one whose display
// went away, is found at the next call that waits or polls, which throws ScreenClosed.
class DesktopServices final : public ScreenServices {
 public:
  // Takes over the terminal (raw input while the program runs); the destructor gives it
  // back as it was found.
  DesktopServices();
  ~DesktopServices() override;

  void setGraphicsMode() override;
  void setTextMode() override;
  void plotPixel(int16_t x, int16_t y, int16_t colour) override;
  void locate(int16_t row, int16_t column) override;
  void inputValues(std::string_view prompt, std::span<const InputTarget> targets) override;
  KeyString readKey() override;
  void setWindowTitle(std::string_view text) override;
  // To the terminal output when it is one (below the dialogue, which has ended its
  // line), else to standard error.
  void showNotice(std::string_view line) override;
  // Text on the screen that shows, "\n" a line end; the window shows it at its next
  // refresh.
  void showText(std::string_view cp437) override;
  // Input and output both a terminal.
  bool attended() const override { return terminal_.inputIsTerminal() && terminal_.outputIsTerminal(); }
  // A key of the window while it shows, else of the terminal.
  void awaitKey() override;
  // Unattended, the window closes at once: the message also goes to standard error, once
  // the window is gone.
  void fatalShown(std::string_view message) override;

 protected:
  // The window's pointer is the device; without a window there is none.
  int16_t resetPointer() override;
  PointerState pointerStatus() override;

 private:
  bool graphicsShowing() const { return window_ != nullptr; }
  // Moves the window's events into the keyboard buffer (waiting up to `waitMs` for the
  // first); a window closed or lost throws ScreenClosed.
  void pumpWindow(int waitMs = 0);
  void pause(int milliseconds);
  void awaitOneKey();

  Terminal terminal_;
  Charset charset_;
  Console console_;
  TerminalKeys terminalKeys_;
  EditedLines editedLines_;
  ReadLines readLines_;
  PlainLines plainLines_;
  KeyRing keys_;
  std::unique_ptr<Window> window_;  // present while the graphics screen shows
};

}  // namespace apfel
