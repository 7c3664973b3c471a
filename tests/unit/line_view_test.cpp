// The bytes that redraw an edited line on a terminal of a given width.
#include <gtest/gtest.h>

#include <string>

#include "platform/line_view.h"

namespace apfel {
namespace {

struct RedrawCase {
  const char* name;
  LineView before;
  const char* text;
  int cursor;
  bool atEnd;
  const char* expected;
  int cursorRow;
};

TEST(LineView, RedrawsFromTheLineStartAndPlacesTheCursor) {
  const RedrawCase cases[] = {
      {"cursor at the end of one row", {20, 5, 0}, "12", 2, false, "\r\x1b[5C\x1b[J" "12\r\x1b[7C", 0},
      {"cursor inside", {20, 5, 0}, "1234", 1, false, "\r\x1b[5C\x1b[J" "1234\r\x1b[6C", 0},
      {"empty line after deleting everything", {20, 5, 0}, "", 0, false, "\r\x1b[5C\x1b[J\r\x1b[5C", 0},
      {"no prompt", {20, 0, 0}, "ab", 0, false, "\r\x1b[J" "ab\r", 0},
      // 5 + 12 = 17 columns on a 10-column terminal: the text ends on row 1.
      {"wrapped, cursor on the first row", {10, 5, 0}, "abcdefghijkl", 3, false,
       "\r\x1b[5C\x1b[J" "abcdefghijkl\x1b[1A\r\x1b[8C", 0},
      {"wrapped, cursor on the second row", {10, 5, 0}, "abcdefghijkl", 6, false,
       "\r\x1b[5C\x1b[J" "abcdefghijkl\r\x1b[1C", 1},
      {"back up from the row the cursor was on", {10, 5, 1}, "abc", 3, false, "\x1b[1A\r\x1b[5C\x1b[J" "abc\r\x1b[8C", 0},
      // 5 + 5 = 10: the row is full and the terminal has not wrapped yet.
      {"text ends at the right edge", {10, 5, 0}, "abcde", 5, false, "\r\x1b[5C\x1b[J" "abcde\r\n\r", 1},
      {"at the edge, cursor inside", {10, 5, 0}, "abcde", 0, false,
       "\r\x1b[5C\x1b[J" "abcde\r\n\x1b[1A\r\x1b[5C", 0},
      {"finished line left as wrapped", {10, 5, 0}, "abcde", 0, true, "\r\x1b[5C\x1b[J" "abcde", 0},
      {"finished on the second row", {10, 5, 1}, "abcdefg", 2, true, "\x1b[1A\r\x1b[5C\x1b[J" "abcdefg", 1},
  };
  for (const RedrawCase& c : cases) {
    LineView view = c.before;
    std::string out;
    const std::string text = c.text;
    redrawLine(view, text, static_cast<int>(text.size()), c.cursor, c.atEnd, out);
    EXPECT_EQ(out, c.expected) << c.name;
    EXPECT_EQ(view.cursorRow, c.cursorRow) << c.name;
  }
}

TEST(LineView, ColumnLengthAndTerminalBytesMayDiffer) {
  // "ä" is two bytes in UTF-8 but one column: the cursor column comes from the length.
  LineView view{20, 3, 0};
  std::string out;
  redrawLine(view, "\xC3\xA4x", 2, 1, false, out);
  EXPECT_EQ(out, "\r\x1b[3C\x1b[J\xC3\xA4x\r\x1b[4C");
}

TEST(LineView, ColumnAfterWritingCountsPendingWraps) {
  const struct {
    int column, length, width, expected;
  } cases[] = {
      {0, 0, 80, 0}, {0, 13, 80, 13}, {70, 10, 80, 80},  // filled the row, not wrapped yet
      {80, 1, 80, 1},                                    // the pending wrap happens first
      {80, 0, 80, 80}, {70, 11, 80, 1}, {0, 160, 80, 80}, {5, 12, 10, 7},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(columnAfter(c.column, c.length, c.width), c.expected) << c.column << "+" << c.length << " in " << c.width;
  }
}

TEST(LineView, ColumnAfterTextFollowsTheControlBytes) {
  const struct {
    int column;
    const char* text;
    int expected;
  } cases[] = {
      {3, "ab", 5},         {3, "ab\ncd", 2},  {3, "ab\r", 0},  {3, "\a\a", 3},
      {3, "\b\b", 1},       {0, "\b", 0},      // no further left than the row's start
      {10, "\b", 9},        // out of the pending wrap onto the last column
      {8, "abcd", 2},       {8, "ab", 10},     {10, "", 10},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(columnAfterText(c.column, c.text, 10), c.expected) << c.column << " + \"" << c.text << '"';
  }
}

}  // namespace
}  // namespace apfel
