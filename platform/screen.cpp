/*
 * Draws pixels, XOR blocks and text into a framebuffer that holds one palette index per byte. Text
 * output moves a 1-based cursor over the grid, and lineEnd scrolls once the cursor passes the last
 * row; in text mode the cursor moves the same way while the pixels stay untouched. Whatever
 * changes pixels also widens a single range of dirty rows, which takeDirtyRows hands over and
 * empties.
 */
#include "platform/screen.h"

#include <algorithm>
#include <cstring>

#include "platform/font.h"
#include "platform/fatal_error.h"

namespace apfel {

namespace {

constexpr std::size_t kRowBytes = kScreenWidth;

}  // namespace

Screen::Screen() = default;

void Screen::setGraphicsMode() {
  pixels_.fill(0);
  mode_ = Mode::Graphics;
  columns_ = kTextColumns;
  rows_ = kScreenHeight / kCellHeight;
  cursorRow_ = 1;
  cursorColumn_ = 1;
  markDirty(0, kScreenHeight - 1);
}

void Screen::setTextMode() {
  mode_ = Mode::Text;
  columns_ = kTextColumns;
  rows_ = kTextRows;
  cursorRow_ = 1;
  cursorColumn_ = 1;
}

void Screen::setTextSize(int columns, int rows) {
  if (columns == columns_ && rows == rows_) return;
  columns_ = columns;
  rows_ = rows;
  // A smaller grid pulls the cursor back onto its last row or column, because text output starts
  // from wherever the cursor stands.
  cursorRow_ = std::min(cursorRow_, rows_);
  cursorColumn_ = std::min(cursorColumn_, columns_);
}

void Screen::plotPixel(int16_t x, int16_t y, int16_t colour) {
  if (x < 0 || x >= kScreenWidth || y < 0 || y >= kScreenHeight) return;
  const auto low = static_cast<uint8_t>(colour & 0xFF);
  // The low byte is read as unsigned: -1 becomes 255 and draws 15, while 256 becomes 0 and draws
  // 0.
  pixels_[static_cast<std::size_t>(y) * kRowBytes + static_cast<std::size_t>(x)] = std::min<uint8_t>(low, 15);
  markDirty(y, y);
}

void Screen::putBlockXor(int16_t x, int16_t y, std::span<const uint16_t> block) {
  if (mode_ != Mode::Graphics || block.size() < 2) illegalFunctionCall();
  // The two header words are read as signed, so 0xFFFF is a width of -1 and is refused below.
  // Holding them as int keeps x + width - 1 from wrapping at 16 bits.
  const int width = static_cast<int16_t>(block[0]);
  const int height = static_cast<int16_t>(block[1]);
  if (width < 1 || height < 1 || x < 0 || y < 0 || x + width - 1 >= kScreenWidth || y + height - 1 >= kScreenHeight) {
    illegalFunctionCall();
  }
  // Plane data: per pixel row, four plane rows (plane 0 first) of ceil(width / 8) bytes,
  // most significant bit leftmost; bytes are taken from the words low byte first. A
  // block shorter than its header asks for is refused rather than read past its end.
  const std::size_t planeRowBytes = static_cast<std::size_t>(width + 7) / 8;
  // A block 10 wide and 2 high has 2 bytes per plane row and 4 * 2 * 2 = 16 data bytes, so 8 words
  // must follow the header.
  const std::size_t dataBytes = 4 * static_cast<std::size_t>(height) * planeRowBytes;
  if (dataBytes > (block.size() - 2) * 2) illegalFunctionCall();
  const auto dataByte = [&](std::size_t k) {
    return static_cast<uint8_t>(block[2 + k / 2] >> (8 * (k % 2)));
  };
  for (int row = 0; row < height; ++row) {
    const std::size_t rowStart = 4 * static_cast<std::size_t>(row) * planeRowBytes;
    uint8_t* line = &pixels_[static_cast<std::size_t>(y + row) * kRowBytes + static_cast<std::size_t>(x)];
    for (int column = 0; column < width; ++column) {
      uint8_t flip = 0;
      for (std::size_t plane = 0; plane < 4; ++plane) {
        const uint8_t bits = dataByte(rowStart + plane * planeRowBytes + static_cast<std::size_t>(column / 8));
        // Each plane supplies one bit of the palette index: a pixel set in planes 0 and 2 gets
        // flip = 5.
        if (bits & (0x80 >> (column % 8))) flip = static_cast<uint8_t>(flip | (1u << plane));
      }
      // XOR makes a second put of the same block at the same place restore the picture. With flip
      // at most 15, an index stays within 0..15.
      line[column] ^= flip;
    }
  }
  markDirty(y, y + height - 1);
}

void Screen::locate(int16_t row, int16_t column) {
  if (row < 1 || row > rows_ || column < 1 || column > columns_) illegalFunctionCall();
  cursorRow_ = row;
  cursorColumn_ = column;
}

void Screen::writeText(std::string_view text) {
  while (!text.empty()) {
    // Without a line end, find returns npos and the minimum makes the piece the whole remaining
    // text. A leading line end gives an empty piece, which draws nothing.
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view piece = text.substr(0, end);
    // A piece that does not fit the rest of the row starts on a new row.
    if (cursorColumn_ != 1 && static_cast<int>(piece.size()) > columns_ - cursorColumn_ + 1) lineEnd();
    for (const char c : piece) {
      drawCharacter(static_cast<uint8_t>(c));
      // The wrap happens as soon as the last column is filled, so on an 80-column grid 80
      // characters from column 1 followed by a line end move the cursor down two rows.
      if (++cursorColumn_ > columns_) lineEnd();
    }
    if (end < text.size()) {
      lineEnd();
      text.remove_prefix(end + 1);
    } else {
      break;
    }
  }
}

void Screen::lineEnd() {
  cursorColumn_ = 1;
  if (++cursorRow_ > rows_) {
    scrollUp();
    cursorRow_ = rows_;
  }
}

Screen::DirtyRows Screen::takeDirtyRows() {
  const DirtyRows dirty{dirtyFirst_, dirtyLast_};
  // This empty range, first beyond last, lets the next markDirty set both ends through its minimum
  // and maximum.
  dirtyFirst_ = kScreenHeight;
  dirtyLast_ = -1;
  return dirty;
}

void Screen::drawCharacter(uint8_t character) {
  if (mode_ != Mode::Graphics) return;
  const int left = (cursorColumn_ - 1) * kCellWidth;
  const int top = (cursorRow_ - 1) * kCellHeight;
  // setTextSize can make the grid larger than the framebuffer; a cell that would reach outside is
  // skipped, such as column 81, whose left edge is 640.
  if (left + kCellWidth > kScreenWidth || top + kCellHeight > kScreenHeight) return;
  const Glyph& glyph = kFont8x16[character];
  for (int row = 0; row < kCellHeight; ++row) {
    uint8_t* line = &pixels_[static_cast<std::size_t>(top + row) * kRowBytes + static_cast<std::size_t>(left)];
    for (int column = 0; column < kCellWidth; ++column) {
      line[column] = (glyph[static_cast<std::size_t>(row)] & (0x80 >> column)) ? kTextColour : 0;
    }
  }
  markDirty(top, top + kCellHeight - 1);
}

void Screen::scrollUp() {
  if (mode_ != Mode::Graphics) return;
  const std::size_t shifted = static_cast<std::size_t>(kScreenHeight - kCellHeight) * kRowBytes;
  // Source and destination overlap, which memmove allows and memcpy does not. The upper 464 pixel
  // rows are refilled and the last 16 cleared.
  std::memmove(pixels_.data(), pixels_.data() + static_cast<std::size_t>(kCellHeight) * kRowBytes, shifted);
  std::fill(pixels_.begin() + static_cast<std::ptrdiff_t>(shifted), pixels_.end(), uint8_t{0});
  markDirty(0, kScreenHeight - 1);
}

void Screen::markDirty(int first, int last) {
  dirtyFirst_ = std::min(dirtyFirst_, first);
  dirtyLast_ = std::max(dirtyLast_, last);
}

}  // namespace apfel
