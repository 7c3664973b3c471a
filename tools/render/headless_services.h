// Services without any display: the screen lives in memory, there is no dialogue, no
// keyboard input and no pointer movement. Used to render pictures exactly as the viewer
// does and take the framebuffer afterwards.
#pragma once

#include "platform/screen.h"
#include "platform/services.h"

namespace apfel {

class HeadlessServices : public Services {
 public:
  Screen screen;

  void setGraphicsMode() override { screen.setGraphicsMode(); }
  void setTextMode() override { screen.setTextMode(); }
  void setTextSize(int16_t columns, int16_t rows) override { screen.setTextSize(columns, rows); }
  void plotPixel(int16_t x, int16_t y, int16_t colour) override { screen.plotPixel(x, y, colour); }
  void putBlockXor(int16_t x, int16_t y, std::span<const uint16_t> block) override {
    screen.putBlockXor(x, y, block);
  }
  void locate(int16_t row, int16_t column) override { screen.locate(row, column); }
  void printText(std::string_view text) override;
  // There is nobody to answer: the values come from the command line instead.
  void inputValues(std::string_view prompt, std::span<const InputTarget> targets) override;
  // The keyboard buffer is always empty.
  KeyString readKey() override { return {}; }
  // A pointer driver is present; the pointer rests at (0, 0) with no button down.
  void callInterrupt(int16_t& number, const Registers& in, Registers& out) override;
  [[noreturn]] void endProgram() override;
  // Throws the message on as FatalError, for the caller to report.
  [[noreturn]] void reportFatal(std::string_view message) override;
};

}  // namespace apfel
