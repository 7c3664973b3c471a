// Input quoted in a message: control characters of every kind escaped byte by byte,
// other characters kept, long texts cut after 80 characters.
#include <gtest/gtest.h>

#include <string>

#include "platform/quoted_input.h"

namespace apfel {
namespace {

TEST(QuotedInput, ControlCharactersAreEscapedOthersKept) {
  const struct {
    std::string text;
    std::string quoted;
  } cases[] = {
      {"--depth 50 --z0 0,0", "--depth 50 --z0 0,0"},
      {"", ""},
      // A title change, a screen clear and colour: nothing of it reaches the terminal.
      {"\x1b]0;PWNED\a\x1b[2J\x1b[31mOWNED", "\\x1b]0;PWNED\\x07\\x1b[2J\\x1b[31mOWNED"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"tab\there\r\n", "tab\\x09here\\x0d\\x0a"},
      {"\x7f", "\\x7f"},
      // C1 controls in UTF-8 (CSI, NEL), and bytes that form no UTF-8 character: a lone
      // CSI byte as a Latin-1 terminal reads it, a cut sequence, an overlong ESC, a
      // surrogate.
      {"\xc2\x9b" "2J\xc2\x85", "\\xc2\\x9b2J\\xc2\\x85"},
      {"\x9b" "2J", "\\x9b2J"},
      {"x\xe2\x82", "x\\xe2\\x82"},
      {"\xc0\x9b", "\\xc0\\x9b"},
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},
      // Printable characters beyond ASCII stay.
      {"Imagin\xc3\xa4r f\xc3\xbcr \xe2\x82\xac \xf0\x9f\x8d\x8e \xc2\xa0", "Imagin\xc3\xa4r f\xc3\xbcr \xe2\x82\xac \xf0\x9f\x8d\x8e \xc2\xa0"},
      {"C:\\pictures", "C:\\pictures"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(escapeControls(c.text));
    EXPECT_EQ(quoteInput(c.text), c.quoted);
    EXPECT_EQ(escapeControls(c.text), c.quoted);
  }
}

TEST(QuotedInput, LongTextsAreCutAfter80Characters) {
  EXPECT_EQ(quoteInput(std::string(80, 'a')), std::string(80, 'a'));
  EXPECT_EQ(quoteInput(std::string(81, 'a')), std::string(80, 'a') + "...");
  EXPECT_EQ(quoteInput(std::string(10'000'000, '7')), std::string(80, '7') + "...");
  // Characters, not bytes: a two-byte character counts once and is never split, and an
  // escaped byte counts as one.
  std::string umlauts;
  for (int i = 0; i < 81; ++i) umlauts += "\xc3\xbc";
  EXPECT_EQ(quoteInput(umlauts), umlauts.substr(0, 160) + "...");
  EXPECT_EQ(quoteInput(std::string(100, '\x1b')).size(), 80 * 4 + 3);
  EXPECT_EQ(quoteInput("abcdef", 3), "abc...");
  EXPECT_EQ(escapeControls(std::string(200, 'b')), std::string(200, 'b'));
}

}  // namespace
}  // namespace apfel
