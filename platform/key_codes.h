// Keys as readKey hands them over: one character code, or code 0 and the classic
// keyboard scan code for a key without one. Every backend's keyboard ends here.
#pragma once

#include <cstdint>

#include "platform/keys.h"
#include "platform/services.h"

namespace apfel {

// Scan codes of the keys without a character code.
namespace scan {
inline constexpr uint8_t kF1 = 0x3B;  // F1..F10 are 0x3B..0x44
inline constexpr uint8_t kHome = 0x47;
inline constexpr uint8_t kUp = 0x48;
inline constexpr uint8_t kPageUp = 0x49;
inline constexpr uint8_t kLeft = 0x4B;
inline constexpr uint8_t kRight = 0x4D;
inline constexpr uint8_t kEnd = 0x4F;
inline constexpr uint8_t kDown = 0x50;
inline constexpr uint8_t kPageDown = 0x51;
inline constexpr uint8_t kInsert = 0x52;
inline constexpr uint8_t kDelete = 0x53;
inline constexpr uint8_t kShiftF1 = 0x54;
inline constexpr uint8_t kCtrlF1 = 0x5E;
inline constexpr uint8_t kAltF1 = 0x68;
inline constexpr uint8_t kCtrlLeft = 0x73;
inline constexpr uint8_t kCtrlRight = 0x74;
inline constexpr uint8_t kCtrlEnd = 0x75;
inline constexpr uint8_t kCtrlPageDown = 0x76;
inline constexpr uint8_t kCtrlHome = 0x77;
inline constexpr uint8_t kCtrlPageUp = 0x84;
inline constexpr uint8_t kF11 = 0x85;
inline constexpr uint8_t kF12 = 0x86;
}  // namespace scan

// The key of a decoded terminal key (decodeKey) whose character has been converted to
// its code page 437 byte; empty for keys without a code.
KeyString keyFromTerminal(const Key& key);

}  // namespace apfel
