/*
 * Works out the window's first scale by whole-number division and sorts video drivers by name
 * without regard to case, keeping no state.
 */
#include "platform/desktop/window_geometry.h"

#include <algorithm>
#include <strings.h>
#include <string_view>

#include "platform/dimensions.h"

namespace apfel {

namespace {

// Room left for the title bar and borders the window manager adds.
constexpr int kFrameWidth = 32;
constexpr int kFrameHeight = 64;

bool namesEqual(std::string_view a, std::string_view b) {
  // Equal sizes come first: they bound the comparison to both views and stop a mere prefix from
  // matching.
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

int chooseWindowScale(int usableWidth, int usableHeight) {
  // A usable 1366 x 768 gives 1334 / 640 = 2 across but 704 / 480 = 1 down, so the scale is 1.
  const int byWidth = (usableWidth - kFrameWidth) / kScreenWidth;
  const int byHeight = (usableHeight - kFrameHeight) / kScreenHeight;
  return std::max(1, std::min(byWidth, byHeight));
}

bool showsNoWindow(const char* driver) {
  if (driver == nullptr) return true;
  const std::string_view name(driver);
  return namesEqual(name, "offscreen") || namesEqual(name, "dummy") || namesEqual(name, "evdev");
}

bool worthProbing(const char* driver, const char* runtimeDir, const char* waylandDisplay, const char* waylandSocket) {
  // This also turns away a null driver, which the comparison below could not take.
  if (showsNoWindow(driver)) return false;
  if (!namesEqual(driver, "wayland")) return true;
  const auto absolute = [](const char* path) { return path != nullptr && path[0] == '/'; };
  return absolute(waylandDisplay) || (waylandSocket != nullptr && waylandSocket[0] != 0) || absolute(runtimeDir);
}

}  // namespace apfel
