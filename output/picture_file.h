// Picture files of palette indices, written row by row from the top: an 8-bit indexed
// PNG with the 16 standard colours and text chunks, or the raw indices, one byte each.
// Either file appears at its path only once complete (see AtomicFile).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "output/atomic_file.h"

namespace apfel {

// A PNG text chunk: keyword (1 to 79 Latin-1 characters) and text.
struct TextChunk {
  std::string key;
  std::string text;
  friend bool operator==(const TextChunk&, const TextChunk&) = default;
};

class PictureFile {
 public:
  virtual ~PictureFile() = default;
  // The next row from the top, `width` indices 0..15. Throws OutputError.
  virtual void writeRow(std::span<const uint8_t> row) = 0;
  // After the last row: completes the file and puts it at its path (replacing an older
  // one). Throws OutputError. Without commit nothing appears at the path.
  virtual void commit() = 0;
};

// Throws OutputError when the file cannot be created.
std::unique_ptr<PictureFile> createPng(const std::filesystem::path& path, uint32_t width, uint32_t height,
                                       std::span<const TextChunk> text);
std::unique_ptr<PictureFile> createRaw(const std::filesystem::path& path);

// Writes a whole picture, rows of `width` indices, into a PNG at a path that does not
// exist yet; returns false (nothing written) when it exists. Throws OutputError.
bool writeNewPng(const std::filesystem::path& path, std::span<const uint8_t> pixels, uint32_t width,
                 std::span<const TextChunk> text);

}  // namespace apfel
