/*
 * Rounds a fractional position down to its pixel and limits each axis separately.
 */
#include "platform/screen_point.h"

#include <algorithm>
#include <cmath>

#include "platform/dimensions.h"

namespace apfel {

namespace {

int16_t clampAxis(float value, int size) {
  if (!(value >= 0.0f)) return 0;  // also NaN
  const float last = static_cast<float>(size - 1);
  // The limit applies before the cast, since a huge value or infinity would not fit int16_t.
  return static_cast<int16_t>(std::min(std::floor(value), last));
}

}  // namespace

ScreenPoint clampToScreen(float logicalX, float logicalY) {
  return {clampAxis(logicalX, kScreenWidth), clampAxis(logicalY, kScreenHeight)};
}

}  // namespace apfel
