// An indexed PNG of the 16 colours put together around image data compressed elsewhere:
// for a writer without a deflate of its own (the page, whose deflate is the browser's).
// The file holds what the programs' own PNGs hold, chunk for chunk: the header, the
// palette, the text chunks in their order before the image data, and the same image data
// once inflated.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "output/picture_file.h"

namespace apfel {

// The image data before compression: each row of `width` indices after its filter byte
// 0 (none), which is how the programs' PNGs filter an indexed picture.
std::vector<uint8_t> pngImageData(std::span<const uint8_t> pixels, uint32_t width);

// Signature, IHDR (8-bit indexed, not interlaced), PLTE of the 16 colours, a tEXt chunk
// for each text, one IDAT of the zlib stream of the image data, IEND.
std::vector<uint8_t> pngAround(uint32_t width, uint32_t height, std::span<const TextChunk> text,
                               std::span<const uint8_t> zlibStream);

}  // namespace apfel
