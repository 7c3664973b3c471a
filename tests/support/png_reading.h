// Reading a PNG back in the tests, with libpng: header, palette, text chunks and the
// 8-bit palette indices.
#pragma once

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace apfel::testing {

struct PngContents {
  png_uint_32 width = 0, height = 0;
  int bitDepth = 0, colourType = 0;
  std::vector<png_color> palette;
  std::vector<uint8_t> pixels;  // read only when the header is 8-bit indexed
  std::vector<std::pair<std::string, std::string>> text;  // key, text
};

// libpng reports errors by longjmp: nothing with a destructor lives in this function.
inline bool readPng(std::FILE* file, PngContents& contents) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  png_get_IHDR(png, info, &contents.width, &contents.height, &contents.bitDepth, &contents.colourType, nullptr,
               nullptr, nullptr);
  png_colorp palette = nullptr;
  int entries = 0;
  if (png_get_PLTE(png, info, &palette, &entries) != 0) contents.palette.assign(palette, palette + entries);
  png_textp text = nullptr;
  int count = 0;
  png_get_text(png, info, &text, &count);
  for (int i = 0; i < count; ++i) contents.text.emplace_back(text[i].key, std::string(text[i].text, text[i].text_length));
  if (contents.bitDepth == 8 && contents.colourType == PNG_COLOR_TYPE_PALETTE) {
    contents.pixels.resize(std::size_t{contents.width} * contents.height);
    for (std::size_t y = 0; y < contents.height; ++y) {
      png_read_row(png, contents.pixels.data() + y * contents.width, nullptr);
    }
    png_read_end(png, nullptr);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// The file's contents; an empty width when it cannot be read.
inline PngContents loadPng(const std::filesystem::path& path) {
  PngContents contents;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return contents;
  if (!readPng(file, contents)) contents = PngContents{};
  std::fclose(file);
  return contents;
}

// The text of the chunk with that key, or "(no KEY chunk)".
inline std::string pngText(const PngContents& png, const std::string& key) {
  for (const auto& [name, text] : png.text) {
    if (name == key) return text;
  }
  return "(no " + key + " chunk)";
}

}  // namespace apfel::testing
