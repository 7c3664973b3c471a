// Code page 437 texts to and from the terminal's character set.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/desktop/charset.h"

namespace apfel {
namespace {

TEST(DesktopCharset, TextsReachAUtf8TerminalIntact) {
  Charset charset("UTF-8");
  std::string out;
  charset.toTerminal("Konstante z0 (Real, Imagin\x84r)? Keine Maus f\x81r Zoom \xDB\xB0", out);
  EXPECT_EQ(out, "Konstante z0 (Real, Imagin\xC3\xA4r)? Keine Maus f\xC3\xBCr Zoom \xE2\x96\x88\xE2\x96\x91");
}

TEST(DesktopCharset, MissingCharactersBecomeQuestionMarks) {
  Charset latin("ISO-8859-1");
  std::string out;
  latin.toTerminal("f\x81r \xDB!", out);  // the full block has no Latin-1 character
  EXPECT_EQ(out, "f\xFCr ?!");

  Charset ascii("ANSI_X3.4-1968");
  out.clear();
  ascii.toTerminal("Imagin\x84r", out);
  EXPECT_EQ(out, "Imagin?r");
}

TEST(DesktopCharset, CodePointsToCodePage) {
  Charset charset("UTF-8");
  const struct {
    char32_t codePoint;
    std::optional<uint8_t> expected;
  } cases[] = {
      {U'A', 0x41}, {U'\u00E4', 0x84}, {U'\u00FC', 0x81}, {U'\u00DF', 0xE1}, {U'\u2588', 0xDB},
      {U'\u20AC', std::nullopt},  // the euro sign is not in the code page
      {0xD800, std::nullopt},     // a lone surrogate is no character
      {0x110000, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(charset.toCp437(c.codePoint), c.expected) << std::hex << static_cast<uint32_t>(c.codePoint);
  }
}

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

TEST(DesktopCharset, WindowTextDropsWhatTheCodePageLacksWithinCapacity) {
  Charset charset("UTF-8");
  char out[4];
  EXPECT_EQ(charset.textToCp437("a\xE2\x82\xAC\xC3\xBC", out, sizeof out), 2u);
  EXPECT_EQ(std::string(out, 2), "a\x81");
  EXPECT_EQ(charset.textToCp437("abcdef", out, sizeof out), 4u);
  EXPECT_EQ(std::string(out, 4), "abcd");
}

}  // namespace
}  // namespace apfel
