#include "platform/line_view.h"

#include <algorithm>

namespace apfel {

namespace {

void appendMove(std::string& out, int count, char direction) {
  if (count <= 0) return;
  out += "\x1b[";
  out += std::to_string(count);
  out += direction;
}

}  // namespace

void redrawLine(LineView& view, std::string_view shown, int length, int cursor, bool atEnd, std::string& out) {
  appendMove(out, view.cursorRow, 'A');
  out += '\r';
  appendMove(out, view.anchorColumn, 'C');
  out += "\x1b[J";  // clears the rest of the old line, also rows it no longer reaches
  out += shown;

  const int end = view.anchorColumn + length;
  if (atEnd) {
    // A text that ends at the right edge leaves the cursor on its last row, waiting to
    // wrap with the next character.
    view.cursorRow = end > 0 && end % view.width == 0 ? end / view.width - 1 : end / view.width;
    return;
  }
  int row = end / view.width;
  if (end > 0 && end % view.width == 0) {
    // Make the pending wrap happen, so that the cursor really stands on the next row.
    out += "\r\n";
  }
  const int target = view.anchorColumn + cursor;
  const int targetRow = target / view.width;
  appendMove(out, row - targetRow, 'A');
  out += '\r';
  appendMove(out, target % view.width, 'C');
  view.cursorRow = targetRow;
}

int columnAfter(int column, int length, int width) {
  if (length <= 0) return column;
  // A pending wrap (column == width) takes the next character to column 0 of the next row.
  const int start = column >= width ? 0 : column;
  const int end = start + length;
  const int rest = end % width;
  return rest == 0 ? width : rest;
}

int columnAfterText(int column, std::string_view text, int width) {
  for (const char c : text) {
    if (c == '\n' || c == '\r') {
      column = 0;
    } else if (c == '\a') {
      // the bell moves nothing
    } else if (c == '\b') {
      if (column > 0) column = std::min(column - 1, width - 1);
    } else {
      column = columnAfter(column, 1, width);
    }
  }
  return column;
}

}  // namespace apfel
