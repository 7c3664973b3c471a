#include "platform/desktop/window_geometry.h"

#include <algorithm>
#include <cmath>
#include <strings.h>
#include <string_view>

#include "platform/screen.h"

namespace apfel {

namespace {

// Room left for the title bar and borders the window manager adds.
constexpr int kFrameWidth = 32;
constexpr int kFrameHeight = 64;

int16_t clampAxis(float value, int size) {
  if (!(value >= 0.0f)) return 0;  // also NaN
  const float last = static_cast<float>(size - 1);
  return static_cast<int16_t>(std::min(std::floor(value), last));
}

bool namesEqual(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

int chooseWindowScale(int usableWidth, int usableHeight) {
  const int byWidth = (usableWidth - kFrameWidth) / Screen::kWidth;
  const int byHeight = (usableHeight - kFrameHeight) / Screen::kHeight;
  return std::max(1, std::min(byWidth, byHeight));
}

ScreenPoint clampToScreen(float logicalX, float logicalY) {
  return {clampAxis(logicalX, Screen::kWidth), clampAxis(logicalY, Screen::kHeight)};
}

bool isStandInDriver(const char* current, const char* requested) {
  if (current == nullptr) return true;
  const std::string_view name(current);
  if (!namesEqual(name, "offscreen") && !namesEqual(name, "dummy") && !namesEqual(name, "evdev")) {
    return false;
  }
  if (requested == nullptr) return true;
  std::string_view list(requested);
  while (!list.empty()) {
    const std::size_t comma = std::min(list.find(','), list.size());
    if (namesEqual(list.substr(0, comma), name)) return false;
    list.remove_prefix(std::min(comma + 1, list.size()));
  }
  return true;
}

}  // namespace apfel
