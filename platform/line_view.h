// Where an edited line stands on the terminal and the bytes that redraw it, computed
// without a terminal: the line starts at a known column after the prompt and wraps at
// the terminal's width; the redraw moves back to its start, rewrites it, clears what
// the old text left behind and puts the cursor at the editing position.
#pragma once

#include <string>
#include <string_view>

namespace apfel {

struct LineView {
  int width = 80;        // terminal columns, at least 1
  int anchorColumn = 0;  // 0-based column where the line's first character goes, < width
  int cursorRow = 0;     // row of the terminal cursor, counted from the line's first row
};

// Appends to `out` the bytes that redraw the line: `shown` is the line's text in the
// terminal's set, `length` its width in columns, `cursor` the editing position in
// columns. With `atEnd` the cursor is left just after the text, as the terminal's own
// wrapping leaves it (ready for a line end or more text); otherwise at `cursor`.
// Updates view.cursorRow.
void redrawLine(LineView& view, std::string_view shown, int length, int cursor, bool atEnd, std::string& out);

// The column the terminal's cursor stands in after `length` more characters from
// `column`, as the output stream counts it: `width` when the last one filled a row and
// the terminal has not wrapped yet.
int columnAfter(int column, int length, int width);

// The column after writing code page 437 `text` from `column`, as the terminal moves:
// a line end or carriage return to the row's start, a bell nowhere, a backspace one
// column back (out of a pending wrap onto the row's last column), any other byte one on.
int columnAfterText(int column, std::string_view text, int width);

}  // namespace apfel
