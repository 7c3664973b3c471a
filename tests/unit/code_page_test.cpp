// Code page 437 texts to and from a terminal's character set.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/char_conversion.h"
#include "platform/code_page.h"

namespace apfel {
namespace {

TEST(CodePage437, TextsReachAUtf8TerminalIntact) {
  CodePage437 utf8("UTF-8");
  std::string out;
  utf8.toTerminal("Konstante z0 (Real, Imagin\x84r)? Keine Maus f\x81r Zoom \xDB\xB0", out);
  EXPECT_EQ(out, "Konstante z0 (Real, Imagin\xC3\xA4r)? Keine Maus f\xC3\xBCr Zoom \xE2\x96\x88\xE2\x96\x91");
}

TEST(CodePage437, MissingCharactersBecomeQuestionMarks) {
  CodePage437 latin("ISO-8859-1");
  std::string out;
  latin.toTerminal("f\x81r \xDB!", out);  // the full block has no Latin-1 character
  EXPECT_EQ(out, "f\xFCr ?!");

  CodePage437 ascii("ANSI_X3.4-1968");
  out.clear();
  ascii.toTerminal("Imagin\x84r", out);
  EXPECT_EQ(out, "Imagin?r");
}

TEST(CodePage437, CodePointsToCodePage) {
  CodePage437 utf8("UTF-8");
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
    EXPECT_EQ(utf8.toCp437(c.codePoint), c.expected) << std::hex << static_cast<uint32_t>(c.codePoint);
  }
}

TEST(CodePage437, WindowTextDropsWhatTheCodePageLacksWithinCapacity) {
  CodePage437 utf8("UTF-8");
  char out[4];
  EXPECT_EQ(utf8.textToCp437("a\xE2\x82\xAC\xC3\xBC", out, sizeof out), 2u);
  EXPECT_EQ(std::string(out, 2), "a\x81");
  EXPECT_EQ(utf8.textToCp437("abcdef", out, sizeof out), 4u);
  EXPECT_EQ(std::string(out, 4), "abcd");
}

TEST(CharConversion, OnlyAWholeReversibleConversionIsASingleByte) {
  // Transliteration writes something for a character the target lacks and counts it as
  // irreversible, as some C libraries do for every missing character.
  CharConversion ascii("ANSI_X3.4-1968//TRANSLIT", "UTF-8");
  EXPECT_EQ(ascii.toSingleByte("A"), std::optional<uint8_t>(0x41));
  EXPECT_EQ(ascii.toSingleByte("\xC3\xA4"), std::nullopt);
  EXPECT_EQ(ascii.toSingleByte("AB"), std::nullopt);  // two bytes out
  EXPECT_EQ(ascii.toSingleByte("\xC3"), std::nullopt);  // not the whole of a character
}

}  // namespace
}  // namespace apfel
