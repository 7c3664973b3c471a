// What every backend shares: the screen model behind the screen and text services, and
// the register contract of the software interrupt with the pointer driver behind it. A
// backend adds only what it does differently: where the screen is shown, where keys
// and lines come from, what the pointer is, and whether somebody waits at it for a key.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/screen.h"
#include "platform/services.h"

namespace apfel {

// What the pointer driver's status call reports.
struct PointerState {
  int16_t x = 0;
  int16_t y = 0;
  bool leftButton = false;
};

class ScreenServices : public Services {
 public:
  // The screen model: the framebuffer and the text grid with its cursor, as the
  // program has drawn them.
  Screen screen;

  void setGraphicsMode() override { screen.setGraphicsMode(); }
  void setTextMode() override { screen.setTextMode(); }
  void setTextSize(int16_t columns, int16_t rows) override { screen.setTextSize(columns, rows); }
  void plotPixel(int16_t x, int16_t y, int16_t colour) override { screen.plotPixel(x, y, colour); }
  void putBlockXor(int16_t x, int16_t y, std::span<const uint16_t> block) override {
    screen.putBlockXor(x, y, block);
  }
  void locate(int16_t row, int16_t column) override { screen.locate(row, column); }
  // The text, then a line end, both through showText.
  void printText(std::string_view text) override;
  // Code page 437 text at the cursor, "\n" a line end. Here: on the screen model; a
  // backend that also shows text somewhere else adds that.
  void showText(std::string_view cp437) override { screen.writeText(cp437); }
  // Checks the number, loads the registers as the contract says, lets the pointer
  // driver answer interrupt kPointerInterrupt, and stores the result; other interrupts
  // return the registers as loaded.
  void callInterrupt(int16_t& number, const Registers& in, Registers& out) override;
  // Back to the text screen if another one shows, then ProgramExit.
  [[noreturn]] void endProgram() override;

 protected:
  // The timing every backend that shows the screens keeps to.
  // While a picture is rendered it is shown this often, at the end of a row: often enough
  // to watch it grow, rarely enough that showing it costs little of the render time.
  static constexpr int kRenderRefreshMs = 50;
  // A pointer poll waits this long for the next event when none is waiting, so that a
  // program polling in a loop leaves the processor idle; an event ends the wait at once,
  // so the answer never lags behind the pointer.
  static constexpr int kPointerWaitMs = 10;
  // awaitKey's pause between the closing message and the key that ends the program: keys
  // already on their way are not taken for the answer.
  static constexpr int kClosingPauseMs = 500;
  // The pointer of a window or a page has three buttons.
  static constexpr int16_t kPointerButtons = 3;

  // The pointer driver's reset: the device's number of buttons, 0 when there is none.
  virtual int16_t resetPointer() = 0;
  // The pointer driver's status: the position in screen pixels and the left button.
  virtual PointerState pointerStatus() = 0;
};

}  // namespace apfel
