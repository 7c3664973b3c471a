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
  const int byWidth = (usableWidth - kFrameWidth) / kScreenWidth;
  const int byHeight = (usableHeight - kFrameHeight) / kScreenHeight;
  return std::max(1, std::min(byWidth, byHeight));
}

ScreenPoint clampToScreen(float logicalX, float logicalY) {
  return {clampAxis(logicalX, kScreenWidth), clampAxis(logicalY, kScreenHeight)};
}

bool showsNoWindow(const char* driver) {
  if (driver == nullptr) return true;
  const std::string_view name(driver);
  return namesEqual(name, "offscreen") || namesEqual(name, "dummy") || namesEqual(name, "evdev");
}

bool worthProbing(const char* driver, const char* runtimeDir, const char* waylandDisplay, const char* waylandSocket) {
  if (showsNoWindow(driver)) return false;
  if (!namesEqual(driver, "wayland")) return true;
  const auto absolute = [](const char* path) { return path != nullptr && path[0] == '/'; };
  return absolute(waylandDisplay) || (waylandSocket != nullptr && waylandSocket[0] != 0) || absolute(runtimeDir);
}

}  // namespace apfel
