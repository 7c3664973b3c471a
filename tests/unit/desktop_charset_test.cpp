// The terminal's input, in its character set, to code page 437 and to UTF-8.
#include <gtest/gtest.h>

#include <string>

#include "platform/desktop/charset.h"

namespace apfel {
namespace {

TEST(DesktopCharset, ReadLinesToCodePage) {
  Charset utf8("UTF-8");
  // One question mark for the three-byte euro sign, and one for a broken sequence.
  EXPECT_EQ(utf8.lineToCp437("\xC3\xA4\xE2\x82\xAC" "1,2\xC3"), std::string("\x84?1,2?"));
  Charset latin("ISO-8859-1");
  EXPECT_EQ(latin.lineToCp437("\xE4\xFC"), std::string("\x84\x81"));
}

TEST(DesktopCharset, TerminalInputToUtf8KeepsAnIncompleteTail) {
  Charset utf8("UTF-8");
  std::string out;
  EXPECT_EQ(utf8.terminalToUtf8("a\xC3", out), 2u);
  EXPECT_EQ(out, "a\xC3");  // the key decoder waits for the rest itself

  Charset latin("ISO-8859-1");
  out.clear();
  EXPECT_EQ(latin.terminalToUtf8("\x1b[D\xE4", out), 4u);
  EXPECT_EQ(out, "\x1b[D\xC3\xA4");

  Charset eucJp("EUC-JP");
  out.clear();
  EXPECT_EQ(eucJp.terminalToUtf8("x\xA4", out), 1u);  // the second byte of the character is missing
  EXPECT_EQ(out, "x");
}

}  // namespace
}  // namespace apfel
