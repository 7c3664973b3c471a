// The window title of the zoom phase: where the picture on screen lies, so that a user
// still knows after many zooms.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "fractal/renderer.h"

namespace apfel {

// "apfel  DEPTH  RE + IMi  width W": the depth, the centre of the window (its real and
// imaginary part to 8 decimals, or in exponent form from 10^6 on) and its width with 3
// significant digits, e.g. "apfel  32767  -0.74364389 + 0.13182590i  width 9.95e-6".
// The view's step must be that of its picture. Held without allocation.
class WindowTitle {
 public:
  WindowTitle() = default;
  // A title as it is given, cut to what the title holds.
  explicit WindowTitle(std::string_view text) { append(text); }
  WindowTitle(int16_t depth, const View& view);
  std::string_view text() const { return {text_.data(), length_}; }

  // Adds a note behind two spaces, e.g. "  not saved: disk full", cut to what the title
  // holds.
  void addNote(std::string_view note);

 private:
  void append(std::string_view text);

  std::array<char, 128> text_{};  // the text and a closing NUL
  std::size_t length_ = 0;
};

}  // namespace apfel
