/*
 * Writes pictures row by row into an AtomicFile, as a 16-colour PNG through libpng or as the bare
 * bytes of the rows. The caller hands over the rows from top to bottom and then commits, which
 * puts the file in place. A libpng error is noted in PngFailure by a callback, jumps back to the
 * step that called the library, makes it return false and leaves the class as an exception from
 * raise().
 */
#include "output/picture_file.h"

#include <png.h>

#include <array>
#include <cerrno>
#include <csetjmp>
#include <cstring>

#include "platform/palette.h"
#include "platform/quoted_input.h"

namespace apfel {

namespace {

// Keeps the order of kPalette, so that the callers' indices go into the file unchanged as pixel
// values.
std::array<png_color, 16> pngPalette() {
  std::array<png_color, 16> colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    colours[i] = png_color{levelTo8Bit(kPalette[i].red), levelTo8Bit(kPalette[i].green),
                           levelTo8Bit(kPalette[i].blue)};
  }
  return colours;
}

// What the library's callbacks leave for the caller: the errno of a failed write, or
// the library's own message.
struct PngFailure {
  // Zero as long as no write has failed; raise() then falls back on the message.
  int error = 0;
  std::array<char, 128> message{};
};

// Must not return, as libpng cannot go on after an error. The first message is kept, cut to 127
// characters if longer.
void onPngError(png_structp png, png_const_charp message) {
  auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
  if (failure->message[0] == '\0') std::snprintf(failure->message.data(), failure->message.size(), "%s", message);
  png_longjmp(png, 1);
}

// Given so that warnings are dropped; without a handler libpng prints them on standard error.
void onPngWarning(png_structp, png_const_charp) {}

void writeToFile(png_structp png, png_bytep data, png_size_t length) {
  auto* file = static_cast<std::FILE*>(png_get_io_ptr(png));
  if (std::fwrite(data, 1, length, file) != length) {
    // Stored before png_error, which does not come back. A failed write that left errno at zero
    // becomes EIO, since raise() takes zero to mean that the file was not at fault.
    static_cast<PngFailure*>(png_get_error_ptr(png))->error = errno != 0 ? errno : EIO;
    png_error(png, "write error");
  }
}

void flushFile(png_structp png) { std::fflush(static_cast<std::FILE*>(png_get_io_ptr(png))); }

// The library reports errors by longjmp into the function that called setjmp, so each
// step is a function of its own that holds nothing needing a destructor.
class PngFile final : public PictureFile {
 public:
  PngFile(const std::filesystem::path& path, uint32_t width, uint32_t height, std::span<const TextChunk> text)
      : file_(path), width_(width) {
    // Null when either of the two structures could not be allocated, as Handles makes no info
    // without a png.
    if (png_.info == nullptr) file_.fail(ENOMEM);
    std::vector<png_text> chunks(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
      chunks[i].compression = PNG_TEXT_COMPRESSION_NONE;
      // The library's struct wants pointers to non-const but does not change the strings;
      // png_set_text copies them, so the chunks need to live only until writeHeader returns.
      chunks[i].key = const_cast<png_charp>(text[i].key.c_str());
      chunks[i].text = const_cast<png_charp>(text[i].text.c_str());
      chunks[i].text_length = text[i].text.size();
    }
    const std::array<png_color, 16> palette = pngPalette();
    if (!writeHeader(height, palette.data(), chunks.data(), static_cast<int>(chunks.size()))) raise();
  }

  void writeRow(std::span<const uint8_t> row) override {
    // The library gets a bare pointer and reads width_ bytes from it, so a shorter row would be
    // read past its end.
    if (row.size() != width_) throw std::logic_error("a row of another width");
    if (!writeOneRow(row.data())) raise();
  }

  void commit() override {
    if (!writeEnd()) raise();
    file_.commit();
  }

  bool commitIfAbsent() {
    if (!writeEnd()) raise();
    return file_.commitIfAbsent();
  }

 private:
  bool writeHeader(uint32_t height, const png_color* palette, png_text* text, int textCount) {
    // The jump is valid only while the function that called setjmp is still running, so each step
    // sets it anew before its first library call. It gives 0 at first and 1 when onPngError jumps
    // back here.
    if (setjmp(png_jmpbuf(png_.png)) != 0) return false;
    png_set_write_fn(png_.png, file_.stream(), writeToFile, flushFile);
    // Eight bits a pixel, though 16 colours would fit in four, so that a row of one-byte indices
    // is passed on without packing.
    png_set_IHDR(png_.png, png_.info, width_, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png_.png, png_.info, palette, 16);
    // One thread encodes what many compute: at level 4 it keeps pace with the kernels on
    // a large picture, for some 7 % more bytes than the default level 6.
    png_set_compression_level(png_.png, 4);
    if (textCount > 0) png_set_text(png_.png, png_.info, text, textCount);
    png_write_info(png_.png, png_.info);
    return true;
  }

  bool writeOneRow(const uint8_t* row) {
    if (setjmp(png_jmpbuf(png_.png)) != 0) return false;
    png_write_row(png_.png, row);
    return true;
  }

  bool writeEnd() {
    if (setjmp(png_jmpbuf(png_.png)) != 0) return false;
    png_write_end(png_.png, png_.info);
    return true;
  }

  // A failed write is reported through the file with its errno, anything else with the library's
  // message.
  [[noreturn]] void raise() const {
    if (failure_.error != 0) file_.fail(failure_.error);
    throw OutputError("cannot write " + quoteInput(file_.target().string()) + ": " + failure_.message.data());
  }

  // The order of the members matters: png_ holds a pointer to failure_ and writes to the stream of
  // file_, so it is declared after both and destroyed before them.
  AtomicFile file_;
  const uint32_t width_;
  PngFailure failure_;
  // Destroyed also when the constructor throws after it.
  struct Handles {
    png_structp png = nullptr;
    png_infop info = nullptr;
    explicit Handles(PngFailure& failure)
        : png(png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, onPngError, onPngWarning)),
          info(png != nullptr ? png_create_info_struct(png) : nullptr) {}
    ~Handles() { png_destroy_write_struct(&png, &info); }
    Handles(const Handles&) = delete;
    Handles& operator=(const Handles&) = delete;
  } png_{failure_};
};

class RawFile final : public PictureFile {
 public:
  explicit RawFile(const std::filesystem::path& path) : file_(path) {}

  void writeRow(std::span<const uint8_t> row) override {
    // Rows may have any length here, as nothing in the file records a width.
    if (std::fwrite(row.data(), 1, row.size(), file_.stream()) != row.size()) file_.fail(errno != 0 ? errno : EIO);
  }
  void commit() override { file_.commit(); }

 private:
  AtomicFile file_;
};

}  // namespace

std::unique_ptr<PictureFile> createPng(const std::filesystem::path& path, uint32_t width, uint32_t height,
                                       std::span<const TextChunk> text) {
  return std::make_unique<PngFile>(path, width, height, text);
}

std::unique_ptr<PictureFile> createRaw(const std::filesystem::path& path) { return std::make_unique<RawFile>(path); }

bool writeNewPng(const std::filesystem::path& path, std::span<const uint8_t> pixels, uint32_t width,
                 std::span<const TextChunk> text) {
  // A name that is taken is not even opened; the rename at the end never replaces one
  // that appeared meanwhile.
  std::error_code error;
  // The link itself is looked at, not its target, so a dangling symbolic link also counts as
  // taken.
  if (std::filesystem::exists(std::filesystem::symlink_status(path, error))) return false;
  // Width must not be zero, and the pixels should be whole rows: 12 pixels of width 4 make 3 rows.
  const auto height = static_cast<uint32_t>(pixels.size() / width);
  PngFile file(path, width, height, text);
  for (uint32_t y = 0; y < height; ++y) file.writeRow(pixels.subspan(std::size_t{y} * width, width));
  return file.commitIfAbsent();
}

}  // namespace apfel
