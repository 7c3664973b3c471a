// The standard 16-colour palette as 6-bit red, green, blue levels.
#pragma once

#include <array>
#include <cstdint>

namespace apfel {

struct PaletteLevels {
  uint8_t red, green, blue;
};

// Indices 0..7 use the levels 0 and 42 (brown is 42, 21, 0); index i + 8 is index i with
// 21 added to each level, except yellow (14), which is the named colour 63, 63, 21
// rather than brown brightened to orange.
inline constexpr std::array<PaletteLevels, 16> kPalette = {{
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
    {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
    {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
}};

// 6-bit level to 8-bit channel, spreading 0..63 over 0..255.
constexpr uint8_t levelTo8Bit(uint8_t level) {
  return static_cast<uint8_t>((level * 255 + 31) / 63);
}

}  // namespace apfel
