// The services in a web page: the text screen is a terminal in the page, the graphics
// screen a canvas beside it that shows the screen model's pixels; keys come from the
// terminal, the pointer from the canvas.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/screen_services.h"
#include "platform/web/page_lines.h"
#include "platform/web/page_link.h"
#include "platform/web/page_terminal.h"

namespace apfel {

// The start-up dialogue runs on the terminal. Keys typed while the canvas shows wait in
// the page's input for readKey; Ctrl-C there is just code 3. Somebody always waits at
// the page.
class WebServices final : public ScreenServices {
 public:
  explicit WebServices(PageLink& page);
  ~WebServices() override;

  void setGraphicsMode() override;
  void setTextMode() override;
  void plotPixel(int16_t x, int16_t y, int16_t colour) override;
  void putBlockXor(int16_t x, int16_t y, std::span<const uint16_t> block) override;
  void locate(int16_t row, int16_t column) override;
  // Text on the screen that shows, "\n" a line end.
  void showText(std::string_view cp437) override;
  void inputValues(std::string_view prompt, std::span<const InputTarget> targets) override;
  KeyString readKey() override;
  void setWindowTitle(std::string_view text) override;
  // On the terminal, below what the dialogue left there.
  void showNotice(std::string_view line) override;
  bool attended() const override { return true; }
  // A line of the page's own (UTF-8, escaped) on the terminal, at the start of a line,
  // while the text screen shows and before the dialogue asks: the refusal of the
  // recipe in the page's address. The screen model's text is left as it is.
  void showPageLine(std::string_view utf8);
  void awaitKey() override;

 protected:
  // The canvas's pointer is the device; without the canvas there is none.
  int16_t resetPointer() override;
  PointerState pointerStatus() override;

 private:
  bool graphicsShowing() const { return screen.mode() == Screen::Mode::Graphics; }
  // Tells the page that the screen has changed, and without threads lets it show it.
  void present();

  PageLink& page_;
  PageTerminal terminal_;
  PageLines lines_;
  double lastPresentMs_ = 0;
};

}  // namespace apfel
