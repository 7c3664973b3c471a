/*
 * Turns the finished picture into a 16-colour PNG through libpng or a plain dump of its indices,
 * and the window into text. Both writers check the pixel count before they open the file, so a
 * wrong size leaves an existing file as it was. libpng's error jumps stay inside encodePng, whose
 * bool result writePng turns into an exception.
 */
#include "tools/render/picture_output.h"

#include <png.h>

#include <array>
#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "platform/palette.h"
#include "platform/screen.h"

namespace apfel {

namespace {

constexpr std::size_t kPixelCount = static_cast<std::size_t>(Screen::kWidth) * Screen::kHeight;

// Entry i is the colour of pixel value i, so the screen's indices go into the PNG unchanged.
std::array<png_color, 16> pngPalette() {
  std::array<png_color, 16> colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    colours[i] = png_color{levelTo8Bit(kPalette[i].red), levelTo8Bit(kPalette[i].green),
                           levelTo8Bit(kPalette[i].blue)};
  }
  return colours;
}

// libpng reports errors by longjmp to the setjmp below, so this function holds nothing
// that needs a destructor; it returns false on any failure.
bool encodePng(std::FILE* file, const uint8_t* pixels, const png_color* palette) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  // A null info skips setjmp; otherwise setjmp returns 0 at first and nonzero when a later libpng
  // call fails, which lands here to free both structures.
  if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, Screen::kWidth, Screen::kHeight, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette, 16);
  png_write_info(png, info);
  for (int y = 0; y < Screen::kHeight; ++y) {
    png_write_row(png, pixels + static_cast<std::size_t>(y) * Screen::kWidth);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

// encodePng reads 480 rows without a bounds test, so this check has to run first.
void checkSize(std::span<const uint8_t> pixels) {
  if (pixels.size() != kPixelCount) throw std::logic_error("a picture has 640 x 480 pixels");
}

}  // namespace

void writePng(const std::string& path, std::span<const uint8_t> pixels) {
  checkSize(pixels);
  const std::array<png_color, 16> palette = pngPalette();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) throw std::runtime_error("cannot open " + path);
  const bool encoded = encodePng(file, pixels.data(), palette.data());
  // Buffered bytes may fail to reach the file only here, so the result counts; closing before the
  // test also releases the file after a failed encoding.
  const bool closed = std::fclose(file) == 0;
  if (!encoded || !closed) throw std::runtime_error("cannot write " + path);
}

void writeRaw(const std::string& path, std::span<const uint8_t> pixels) {
  checkSize(pixels);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
  // The destructor would swallow a failed flush. A failed open or write also leaves the stream in
  // error, so the one test below covers all three.
  file.close();
  if (!file) throw std::runtime_error("cannot write " + path);
}

std::string formatView(const View& view) {
  std::array<char, 256> text{};
  // %a prints the binary32 values exactly (promoted to double without change).
  std::snprintf(text.data(), text.size(), "xMin %a\nxMax %a\nyMax %a\nstep %a\n", static_cast<double>(view.xMin),
                static_cast<double>(view.xMax), static_cast<double>(view.yMax), static_cast<double>(view.step));
  return text.data();
}

}  // namespace apfel
