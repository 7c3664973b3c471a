// The one interface through which the program reaches the screen, the keyboard,
// the pointing device and the process exit: the operations the program flow is made of,
// its closing step included, which the flow composes from them. The backends (desktop: terminal + window;
// scripted: what the tests drive) implement it on the shared screen model of
// platform/screen_services.h. The calls that wait or poll (setGraphicsMode, plotPixel,
// readKey, callInterrupt, awaitKey) are where a backend raises an end it learnt of
// elsewhere, such as a window closed.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "platform/fatal_error.h"

namespace apfel {

// Register record of a software-interrupt call.
struct Registers {
  int16_t ax = 0, bx = 0, cx = 0, dx = 0, bp = 0, si = 0, di = 0, flags = 0;
};

// The pointer driver: software interrupt 0x33 with the function number in ax. Reset
// (function 0) answers ax = -1 when a device is present and its button count in bx;
// status (function 3) answers the position in cx (x) and dx (y), the buttons in bx
// (bit 0: left).
inline constexpr int16_t kPointerInterrupt = 0x33;
inline constexpr int16_t kPointerReset = 0;
inline constexpr int16_t kPointerStatus = 3;

// The ways a backend hands the end of the program to the flow. Each is thrown, so that
// destructors run on the way out; the program flow catches them and ends the program
// as each says, and the entry returns exit code 0. A backend never ends the process.
//
// Thrown by Services::endProgram: the end itself.
struct ProgramExit {};
// Thrown by Services::inputValues on Ctrl-C while a line is edited, the typed text left
// standing: the flow writes "*Break*" after it and runs the closing step.
struct ProgramBreak {};
// Thrown by Services::inputValues when the input ends before a line is accepted: the
// flow ends the program at once.
struct InputEnded {};
// Thrown by a call that waits or polls once the graphics screen's window has been
// closed by the user or lost its display: the flow shuts down as after Esc.
struct ScreenClosed {};

// One key as readKey hands it over: one character, or code 0 and a scan code for a key
// without a character code; length 0 when no key was waiting. Held without allocation.
struct KeyString {
  uint8_t length = 0;
  char code[2] = {0, 0};

  bool empty() const { return length == 0; }
  bool is(char c) const { return length == 1 && code[0] == c; }
  static KeyString character(char c) { return {1, {c, 0}}; }
  static KeyString extended(uint8_t scan) { return {2, {0, static_cast<char>(scan)}}; }
};

inline constexpr char kEsc = 27;

// A target of inputValues: a 16-bit integer or a single-precision real.
using InputTarget = std::variant<int16_t*, float*>;

class Services {
 public:
  virtual ~Services() = default;

  // 640 x 480 x 16 screen, every pixel 0, standard palette, text cursor at row 1,
  // column 1 of the 80 x 30 grid. No display able to show it: FatalError
  // "Illegal function call".
  virtual void setGraphicsMode() = 0;
  // 80 x 25 text screen, cleared, cursor at row 1, column 1.
  virtual void setTextMode() = 0;
  // Text grid of that size; nothing happens when it already has it.
  virtual void setTextSize(int16_t columns, int16_t rows) = 0;

  // Replaces one pixel. Off-screen points are skipped; only the low byte of the
  // colour counts, values above 15 draw 15.
  virtual void plotPixel(int16_t x, int16_t y, int16_t colour) = 0;
  // XORs an image block (header words width, height, then plane data) into the
  // screen at its top-left corner (x, y). A rectangle that leaves the screen:
  // FatalError "Illegal function call".
  virtual void putBlockXor(int16_t x, int16_t y, std::span<const uint16_t> block) = 0;

  // Next text starts at this 1-based cell; a cell off the grid: FatalError
  // "Illegal function call".
  virtual void locate(int16_t row, int16_t column) = 0;
  // Writes code page 437 text from the cursor, then a line end.
  virtual void printText(std::string_view text) = 0;
  // Writes code page 437 text from the cursor, "\n" a line end, and adds none.
  virtual void showText(std::string_view cp437) = 0;

  // Prompt, "? ", one edited line parsed into the targets; faulty lines are answered
  // and asked again. Targets are written only once a whole line is accepted.
  // Ctrl-C while editing: ProgramBreak; the input ended: InputEnded.
  virtual void inputValues(std::string_view prompt, std::span<const InputTarget> targets) = 0;
  // Returns at once: the next key from the keyboard buffer, or an empty KeyString.
  virtual KeyString readKey() = 0;

  // Software interrupt with register records: loads ax, bx, cx, dx, bp, si, di and the
  // flag bits 0x0FD5 from `in`, raises the interrupt and stores all eight words of the
  // result in `out`. A number outside 0..255 is overwritten with -1 and nothing else
  // happens. Interrupt kPointerInterrupt: the pointer driver.
  virtual void callInterrupt(int16_t& number, const Registers& in, Registers& out) = 0;

  // Shows the text (ASCII) as the title of the graphics screen's window until the next
  // call; while the text screen shows it is ignored, and a new graphics screen starts
  // with the program's name. A backend without a window keeps this default, which does
  // nothing.
  virtual void setWindowTitle(std::string_view text) { static_cast<void>(text); }

  // Tells the user one line at once while the graphics screen shows: on the terminal
  // the dialogue ran on, below what the dialogue left there, as the bytes stand (the
  // terminal's character set) with a line end added; the screen, its text and its cursor
  // stay as they are. While the text screen shows it is ignored. A backend without such
  // a place keeps this default, which does nothing.
  virtual void showNotice(std::string_view line) { static_cast<void>(line); }

  // Whether somebody waits at the screen for a key: not when keyboard input or screen
  // output is redirected.
  virtual bool attended() const = 0;
  // The closing step's wait, once its message shows: a short pause, so that keys already
  // on their way are not taken for the answer, then the keyboard buffer is emptied and
  // one key awaited.
  virtual void awaitKey() = 0;
  // Told once a fatal error's report stands at the cursor, before the closing step: a
  // backend whose screen nobody may see then shows the message elsewhere too. A backend
  // without such a place keeps this default, which does nothing.
  virtual void fatalShown(std::string_view message) { static_cast<void>(message); }

  // Restores the screen mode found at start if it differs, then throws ProgramExit.
  [[noreturn]] virtual void endProgram() = 0;
};

}  // namespace apfel
