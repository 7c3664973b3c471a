// The window's key events as readKey hands them over (codes of platform/key_codes.h).
#pragma once

#include <cstdint>

#include "platform/services.h"

namespace apfel {

// The key of a window key-press (SDL key code and modifier state), or an empty
// KeyString for keys whose character arrives as a text event instead, modifier keys
// and keys without a code.
KeyString keyFromWindow(int32_t sdlKeycode, uint16_t sdlModifiers);

}  // namespace apfel
