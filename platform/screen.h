// The screen model both backends share: the 640 x 480 palette-index framebuffer, the
// text grid with its cursor, single-pixel writes, XOR block puts and text cells.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/dimensions.h"

namespace apfel {

class Screen {
 public:
  static constexpr int kCellWidth = 8;
  static constexpr int kCellHeight = 16;
  static constexpr int kTextColour = 15;

  enum class Mode : uint8_t { Text, Graphics };

  // Text mode with an 80 x 25 grid, as found at program start.
  Screen();

  // Graphics: every pixel 0, grid 80 x 30, cursor at 1, 1.
  void setGraphicsMode();
  // Text: grid 80 x 25, cursor at 1, 1 (the framebuffer keeps its pixels, unseen).
  void setTextMode();
  void setTextSize(int columns, int rows);

  // Off-screen points are skipped; the low byte of the colour counts, above 15 draws 15.
  void plotPixel(int16_t x, int16_t y, int16_t colour);
  // Throws FatalError "Illegal function call" for a rectangle that leaves the screen
  // or a block too short for its header.
  void putBlockXor(int16_t x, int16_t y, std::span<const uint16_t> block);

  // Throws FatalError "Illegal function call" for a cell off the grid.
  void locate(int16_t row, int16_t column);
  // Places code page 437 text at the cursor as printText does, without the final line
  // end: a line end first when it does not fit the rest of the row, wrapping at the
  // right edge, scrolling below the last row. On the graphics screen each character
  // replaces its whole cell.
  void writeText(std::string_view text);
  // Cursor to column 1 of the next row, scrolling below the last row.
  void lineEnd();

  Mode mode() const { return mode_; }
  int columns() const { return columns_; }
  int rows() const { return rows_; }
  int cursorRow() const { return cursorRow_; }        // 1-based
  int cursorColumn() const { return cursorColumn_; }  // 1-based

  uint8_t pixel(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x)]; }
  std::span<const uint8_t> pixels() const { return pixels_; }
  std::span<const uint8_t> row(int y) const {
    return std::span<const uint8_t>(pixels_).subspan(static_cast<std::size_t>(y) * kScreenWidth, kScreenWidth);
  }
  // Rows of pixels written since the last call (for presenting): [first, last], or
  // first > last when nothing changed.
  struct DirtyRows {
    int first, last;
  };
  DirtyRows takeDirtyRows();

 private:
  void drawCharacter(uint8_t character);
  void scrollUp();
  void markDirty(int first, int last);

  std::array<uint8_t, static_cast<std::size_t>(kScreenWidth) * kScreenHeight> pixels_{};
  Mode mode_ = Mode::Text;
  int columns_ = kTextColumns;
  int rows_ = kTextRows;
  int cursorRow_ = 1;
  int cursorColumn_ = 1;
  int dirtyFirst_ = kScreenHeight;
  int dirtyLast_ = -1;
};

}  // namespace apfel
