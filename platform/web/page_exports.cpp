// The functions the page calls (apfel-page.js), all on the page's own thread.
#include <emscripten.h>

#include <array>
#include <cstdint>
#include <string>

#include "platform/palette.h"
#include "platform/web/page_link.h"

namespace {

// Filled here and read by the page right after the call that filled it.
std::string takenOutput;
std::string shownTitle;

std::array<uint8_t, 64> rgbaPalette() {
  std::array<uint8_t, 64> rgba{};
  for (std::size_t i = 0; i < apfel::kPalette.size(); ++i) {
    rgba[4 * i] = apfel::levelTo8Bit(apfel::kPalette[i].red);
    rgba[4 * i + 1] = apfel::levelTo8Bit(apfel::kPalette[i].green);
    rgba[4 * i + 2] = apfel::levelTo8Bit(apfel::kPalette[i].blue);
    rgba[4 * i + 3] = 255;
  }
  return rgba;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void apfel_web_typed(const char* utf8) { apfel::pageLink().typed(utf8); }

EMSCRIPTEN_KEEPALIVE void apfel_web_pointer(int x, int y, int leftButton) {
  apfel::pageLink().pointer(x, y, leftButton != 0);
}

// The terminal output since the last call: its length here, its bytes at apfel_web_output.
EMSCRIPTEN_KEEPALIVE int apfel_web_take_output() {
  takenOutput.clear();
  apfel::pageLink().takeOutput(takenOutput);
  return static_cast<int>(takenOutput.size());
}
EMSCRIPTEN_KEEPALIVE const char* apfel_web_output() { return takenOutput.data(); }

EMSCRIPTEN_KEEPALIVE uint32_t apfel_web_title_version() { return apfel::pageLink().titleVersion(); }
EMSCRIPTEN_KEEPALIVE double apfel_web_title_changed_ms() { return apfel::pageLink().titleChangedMs(); }
EMSCRIPTEN_KEEPALIVE const char* apfel_web_title() {
  shownTitle = apfel::pageLink().title();
  return shownTitle.c_str();
}

EMSCRIPTEN_KEEPALIVE uint32_t apfel_web_screen_version() { return apfel::pageLink().screenVersion(); }
EMSCRIPTEN_KEEPALIVE int apfel_web_graphics() { return apfel::pageLink().graphicsShowing() ? 1 : 0; }
// 640 x 480 palette indices, row by row; null before the program has its screen.
EMSCRIPTEN_KEEPALIVE const uint8_t* apfel_web_pixels() { return apfel::pageLink().pixels(); }
// The 16 colours as red, green, blue, alpha bytes.
EMSCRIPTEN_KEEPALIVE const uint8_t* apfel_web_palette() {
  static const std::array<uint8_t, 64> palette = rgbaPalette();
  return palette.data();
}
EMSCRIPTEN_KEEPALIVE int apfel_web_ended() { return apfel::pageLink().ended() ? 1 : 0; }

}  // extern "C"
