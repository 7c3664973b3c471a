// PNG files taken apart into their chunks and put together again, to move, recompress
// or damage the chunks of a real picture in the tests.
#pragma once

#include <zlib.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/file_contents.h"

namespace apfel::testing {

struct PngChunk {
  std::string type;  // four letters
  std::string data;
  bool damaged = false;  // written with a checksum that does not match
};

inline constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";

inline uint32_t readBigEndian(const std::string& bytes, std::size_t at) {
  return uint32_t{static_cast<uint8_t>(bytes[at])} << 24 | uint32_t{static_cast<uint8_t>(bytes[at + 1])} << 16 |
         uint32_t{static_cast<uint8_t>(bytes[at + 2])} << 8 | uint32_t{static_cast<uint8_t>(bytes[at + 3])};
}

inline void appendBigEndian(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xffu);
}

// The chunks of a PNG file, in their order; empty when it is none.
inline std::vector<PngChunk> readChunks(const std::filesystem::path& path) {
  const std::string bytes = fileContents(path);
  std::vector<PngChunk> chunks;
  if (bytes.compare(0, 8, kPngSignature, 8) != 0) return chunks;
  for (std::size_t at = 8; at + 12 <= bytes.size();) {
    const uint32_t length = readBigEndian(bytes, at);
    chunks.push_back({bytes.substr(at + 4, 4), bytes.substr(at + 8, length)});
    at += 12 + std::size_t{length};
  }
  return chunks;
}

inline std::string pngBytes(const std::vector<PngChunk>& chunks) {
  std::string out(kPngSignature, 8);
  for (const PngChunk& chunk : chunks) {
    appendBigEndian(out, static_cast<uint32_t>(chunk.data.size()));
    out += chunk.type;
    out += chunk.data;
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(chunk.type.data()), 4);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(chunk.data.data()), static_cast<uInt>(chunk.data.size()));
    appendBigEndian(out, static_cast<uint32_t>(crc) ^ (chunk.damaged ? 1u : 0u));
  }
  return out;
}

inline void writeChunks(const std::filesystem::path& path, const std::vector<PngChunk>& chunks) {
  std::ofstream(path, std::ios::binary) << pngBytes(chunks);
}

// A zlib stream of `copies` times `text`, deflated piece by piece: a large text never
// needs to exist whole.
inline std::string deflated(const std::string& text, std::size_t copies = 1) {
  z_stream stream{};
  deflateInit(&stream, 9);
  std::string out;
  std::array<unsigned char, 65536> piece{};
  for (std::size_t i = 0; i <= copies; ++i) {
    const bool last = i == copies;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = last ? 0 : static_cast<uInt>(text.size());
    do {
      stream.next_out = piece.data();
      stream.avail_out = static_cast<uInt>(piece.size());
      deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
      out.append(reinterpret_cast<const char*>(piece.data()), piece.size() - stream.avail_out);
    } while (stream.avail_out == 0);
  }
  deflateEnd(&stream);
  return out;
}

inline PngChunk textChunk(const std::string& keyword, const std::string& text) {
  return {"tEXt", keyword + '\0' + text};
}

inline PngChunk compressedTextChunk(const std::string& keyword, const std::string& text, std::size_t copies = 1) {
  return {"zTXt", keyword + '\0' + '\0' + deflated(text, copies)};
}

// An international text chunk, its text compressed or not, with a language tag and a
// translated keyword.
inline PngChunk internationalTextChunk(const std::string& keyword, const std::string& text, bool compressed) {
  return {"iTXt", keyword + '\0' + static_cast<char>(compressed ? 1 : 0) + '\0' + "de" + '\0' + "Rezept" + '\0' +
                      (compressed ? deflated(text) : text)};
}

}  // namespace apfel::testing
