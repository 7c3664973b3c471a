/*
 * Builds an indexed PNG in memory in two halves, with compression left to the caller in between.
 * pngImageData lays out the rows to be deflated, and pngAround wraps the finished zlib stream in
 * chunks. The width and height must be those of the picture behind the stream, since nothing here
 * compares them.
 */
#include "output/png_layout.h"

#include <string_view>

#include "output/png_text_search.h"
#include "platform/palette.h"

namespace apfel {

namespace {

void appendBigEndian(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void appendText(std::vector<uint8_t>& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

void appendChunk(std::vector<uint8_t>& out, std::string_view type, std::span<const uint8_t> data) {
  appendBigEndian(out, static_cast<uint32_t>(data.size()));
  // The checksum covers type and data but not the length, so its start is taken after the length
  // is written.
  const std::size_t typeAt = out.size();
  appendText(out, type);
  out.insert(out.end(), data.begin(), data.end());
  appendBigEndian(out, pngCrc(0, std::span(out).subspan(typeAt)));
}

}  // namespace

std::vector<uint8_t> pngImageData(std::span<const uint8_t> pixels, uint32_t width) {
  std::vector<uint8_t> data;
  // One more byte per row: 640 by 480 pixels need 307200 + 480. The width must not be 0.
  data.reserve(pixels.size() + pixels.size() / width);
  // Only whole rows are copied: with width 4 and 10 pixels the last two are left out.
  for (std::size_t at = 0; at + width <= pixels.size(); at += width) {
    data.push_back(0);
    data.insert(data.end(), pixels.begin() + static_cast<std::ptrdiff_t>(at),
                pixels.begin() + static_cast<std::ptrdiff_t>(at + width));
  }
  return data;
}

std::vector<uint8_t> pngAround(uint32_t width, uint32_t height, std::span<const TextChunk> text,
                               std::span<const uint8_t> zlibStream) {
  std::vector<uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<uint8_t> header;
  appendBigEndian(header, width);
  appendBigEndian(header, height);
  // Bit depth 8, colour type 3 (indexed), deflate, adaptive filtering, no interlace.
  header.insert(header.end(), {8, 3, 0, 0, 0});
  appendChunk(out, "IHDR", header);
  std::vector<uint8_t> palette;
  for (const PaletteLevels& colour : kPalette) {
    palette.insert(palette.end(), {levelTo8Bit(colour.red), levelTo8Bit(colour.green), levelTo8Bit(colour.blue)});
  }
  appendChunk(out, "PLTE", palette);
  for (const TextChunk& chunk : text) {
    std::vector<uint8_t> data(chunk.key.begin(), chunk.key.end());
    // The NUL ends the keyword for a reader, so the key itself must not contain one.
    data.push_back(0);
    data.insert(data.end(), chunk.text.begin(), chunk.text.end());
    appendChunk(out, "tEXt", data);
  }
  appendChunk(out, "IDAT", zlibStream);
  appendChunk(out, "IEND", {});
  return out;
}

}  // namespace apfel
