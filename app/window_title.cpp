#include "app/window_title.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/dimensions.h"

namespace apfel {

namespace {

// A part of the centre: a float has at most 9 significant digits, which 8 decimals show
// for the values the zoom reaches; larger ones in exponent form.
int formatCoordinate(char* out, std::size_t size, double value) {
  return std::snprintf(out, size, std::fabs(value) < 1e6 ? "%.8f" : "%.8e", value);
}

// 3 significant digits, the exponent without its plus sign and leading zeros (9.95e-6).
void formatWidth(char* out, std::size_t size, double value) {
  std::snprintf(out, size, "%.3g", value);
  char* exponent = std::strchr(out, 'e');
  if (exponent == nullptr) return;
  char* digits = exponent + 1;
  if (*digits == '-') ++digits;
  char* first = digits;
  if (*first == '+') ++first;
  while (*first == '0' && first[1] != '\0') ++first;
  std::memmove(digits, first, std::strlen(first) + 1);
}

}  // namespace

WindowTitle::WindowTitle(int16_t depth, const View& view) {
  // For display only, in double: the centre lies halfway between xMin and xMax, and half
  // the screen's rows below yMax.
  const double centreRe = (static_cast<double>(view.xMin) + view.xMax) / 2;
  const double centreIm = static_cast<double>(view.yMax) - (kScreenHeight / 2) * static_cast<double>(view.step);
  const double width = static_cast<double>(view.xMax) - view.xMin;
  std::array<char, 40> re{}, im{}, widthText{};
  formatCoordinate(re.data(), re.size(), centreRe);
  formatCoordinate(im.data(), im.size(), std::fabs(centreIm));
  formatWidth(widthText.data(), widthText.size(), width);
  const int length = std::snprintf(text_.data(), text_.size(), "apfel  %d  %s %c %si  width %s", depth, re.data(),
                                   std::signbit(centreIm) ? '-' : '+', im.data(), widthText.data());
  length_ = std::min(static_cast<std::size_t>(std::max(length, 0)), text_.size() - 1);
}

void WindowTitle::addNote(std::string_view note) {
  append("  ");
  append(note);
}

void WindowTitle::append(std::string_view text) {
  const std::size_t count = std::min(text.size(), text_.size() - 1 - length_);
  std::copy_n(text.data(), count, text_.data() + length_);
  length_ += count;
  text_[length_] = '\0';
}

}  // namespace apfel
