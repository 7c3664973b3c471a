/*
 * Runs the program's screen, key and pointer services over the link to the page. Drawing goes
 * first into the base class's screen model, then the page is told by a raised counter; showText
 * reaches the terminal only while graphics are off. Polling for keys or the pointer also gives the
 * page its turn, since without threads it runs only while the program waits or yields.
 */
#include "platform/web/web_services.h"

#include <emscripten.h>

#include <string>

#include "platform/key_codes.h"

namespace apfel {

WebServices::WebServices(PageLink& page) : page_(page), terminal_(page), lines_(terminal_) {
  page_.setScreen(&screen);
}

// Withdraws the pointer given in the constructor, so that the link does not keep the address of a
// destroyed screen.
WebServices::~WebServices() { page_.setScreen(nullptr); }

void WebServices::present() {
  page_.screenChanged();
  lastPresentMs_ = emscripten_get_now();
  page_.yieldToPage();
}

void WebServices::setGraphicsMode() {
  ScreenServices::setGraphicsMode();
  page_.setTitle("apfel");
  page_.showGraphics(true);
  present();
}

void WebServices::setTextMode() {
  ScreenServices::setTextMode();
  page_.showGraphics(false);
  terminal_.clear();
}

void WebServices::plotPixel(int16_t x, int16_t y, int16_t colour) {
  ScreenServices::plotPixel(x, y, colour);
  // Only the last pixel of a row, x = 639, gets as far as reading the clock, which keeps plotting
  // cheap; a present then follows at most once per refresh interval.
  if (x != kScreenWidth - 1 || !graphicsShowing()) return;
  if (emscripten_get_now() - lastPresentMs_ < kRenderRefreshMs) return;
  present();
}

void WebServices::putBlockXor(int16_t x, int16_t y, std::span<const uint16_t> block) {
  ScreenServices::putBlockXor(x, y, block);
  page_.screenChanged();
}

void WebServices::locate(int16_t row, int16_t column) {
  ScreenServices::locate(row, column);
  if (!graphicsShowing()) terminal_.moveTo(row, column);
}

void WebServices::showText(std::string_view cp437) {
  ScreenServices::showText(cp437);
  if (graphicsShowing()) {
    page_.screenChanged();
  } else {
    terminal_.write(cp437);
  }
}

void WebServices::inputValues(std::string_view prompt, std::span<const InputTarget> targets) {
  runInputDialogue(prompt, targets, lines_);
}

KeyString WebServices::readKey() {
  page_.screenChanged();
  const auto key = terminal_.nextKey(0);
  if (!key) {
    // A program polling in a loop gives the page its turn.
    page_.waitForTyped(0);
    return {};
  }
  Key read = *key;
  if (read.kind == KeyKind::Character) {
    const auto byte = terminal_.toCp437(read.character);
    // A character without a code page 437 byte is used up and reads as no key.
    if (!byte) return {};
    read.character = *byte;
  }
  return keyFromTerminal(read);
}

void WebServices::setWindowTitle(std::string_view text) {
  if (graphicsShowing()) page_.setTitle(text);
}

void WebServices::showNotice(std::string_view line) {
  if (!graphicsShowing()) return;
  std::string text(line);
  text += '\n';
  // The text screen is not on the terminal while the canvas shows, so the column the
  // dialogue left is where the terminal's cursor still stands.
  if (terminal_.column() != 0) text.insert(0, 1, '\n');
  page_.write(text);
  terminal_.setColumn(0);
}

void WebServices::showPageLine(std::string_view utf8) {
  std::string text(terminal_.column() != 0 ? "\n" : "");
  text += utf8;
  text += '\n';
  page_.write(text);
  terminal_.setColumn(0);
}

void WebServices::awaitKey() {
  page_.screenChanged();
  const double end = emscripten_get_now() + kClosingPauseMs;
  for (double now = emscripten_get_now(); now < end; now = emscripten_get_now()) {
    // Typed bytes end the wait early, hence the loop. The cast cuts fractions, so 0.4 ms left
    // would become a wait of 0; adding 1 makes it 1.
    page_.waitForTyped(static_cast<int>(end - now) + 1);
    terminal_.discardKeys();
  }
  terminal_.discardKeys();
  // Only a key typed after the pause counts.
  terminal_.nextKey(-1);
}

int16_t WebServices::resetPointer() { return graphicsShowing() ? kPointerButtons : 0; }

PointerState WebServices::pointerStatus() {
  if (!graphicsShowing()) return {};
  page_.screenChanged();
  // Typed bytes end this wait too, but stay queued for readKey.
  page_.waitForInput(kPointerWaitMs);
  return page_.takePointer();
}

}  // namespace apfel
