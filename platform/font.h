// The 8 x 16 bitmap font of the text cells, indexed by code page 437 byte; generated at
// build time from a console font. Each glyph is 16 rows, most significant bit leftmost.
#pragma once

#include <array>
#include <cstdint>

namespace apfel {

using Glyph = std::array<uint8_t, 16>;
extern const std::array<Glyph, 256> kFont8x16;

}  // namespace apfel
