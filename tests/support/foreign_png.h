// A 640 x 480 indexed PNG as another program writes it (libpng), with text chunks of the
// test's choice: a recipe from elsewhere, or none.
#pragma once

#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace apfel::testing {

// At most four text chunks. Returns false when the file cannot be written.
inline bool writeForeignPng(const std::filesystem::path& path,
                            const std::vector<std::pair<std::string, std::string>>& text) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, 640, 480, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::array<png_color, 16> palette{};
  png_set_PLTE(png, info, palette.data(), 16);
  std::array<png_text, 4> chunks{};
  const std::size_t count = std::min(text.size(), chunks.size());
  for (std::size_t i = 0; i < count; ++i) {
    chunks[i].compression = PNG_TEXT_COMPRESSION_NONE;
    chunks[i].key = const_cast<char*>(text[i].first.c_str());
    chunks[i].text = const_cast<char*>(text[i].second.c_str());
  }
  png_set_text(png, info, chunks.data(), static_cast<int>(count));
  png_write_info(png, info);
  std::array<uint8_t, 640> row{};
  for (int y = 0; y < 480; ++y) png_write_row(png, row.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

}  // namespace apfel::testing
