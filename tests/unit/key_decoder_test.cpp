// Terminal bytes decoded into keys.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/key_decoder.h"
#include "platform/keys.h"
#include "platform/line_editor.h"

namespace apfel {
namespace {

struct DecodeCase {
  std::string bytes;
  bool final;
  std::optional<DecodedKey> expected;  // nullopt: an incomplete prefix
};

DecodedKey key(KeyKind kind, std::size_t length) { return {Key{kind, 0}, length}; }
DecodedKey character(char32_t c, std::size_t length) { return {Key{KeyKind::Character, c}, length}; }

std::string describe(const std::optional<DecodedKey>& k) {
  if (!k) return "incomplete";
  return "kind " + std::to_string(static_cast<int>(k->key.kind)) + " character " +
         std::to_string(static_cast<uint32_t>(k->key.character)) + " length " +
         std::to_string(k->length);
}

TEST(DecodeKey, Table) {
  using K = KeyKind;
  const DecodeCase cases[] = {
      // Text: ASCII and UTF-8, one character at a time.
      {"a", false, character(U'a', 1)},
      {"12", false, character(U'1', 1)},
      {" ", false, character(U' ', 1)},
      {"\xc3\xa4x", false, character(U'\u00e4', 2)},
      {"\xe2\x82\xac", false, character(U'\u20ac', 3)},
      {"\xf0\x9f\x98\x80", false, character(U'\U0001F600', 4)},
      // Incomplete UTF-8 waits; once no more comes, the fragment is dropped whole.
      {"\xc3", false, std::nullopt},
      {"\xe2\x82", false, std::nullopt},
      {"\xe2\x82", true, key(K::Other, 2)},
      // Malformed UTF-8 is consumed one maximal valid prefix at a time.
      {"\x80", false, key(K::Other, 1)},
      {"\xc0\xaf", false, key(K::Other, 1)},      // overlong lead
      {"\xe0\x80\x80", false, key(K::Other, 1)},  // overlong three-byte form
      {"\xed\xa0\x80", false, key(K::Other, 1)},  // surrogate
      {"\xf4\x90\x80\x80", false, key(K::Other, 1)},  // beyond U+10FFFF
      {"\xe2\x82x", false, key(K::Other, 2)},
      {"\xc2\x85", false, key(K::Other, 2)},  // a C1 control code is no text
      // Control codes.
      {"\x7f", false, key(K::Backspace, 1)},
      {"\x08", false, key(K::Backspace, 1)},
      {"\r", false, key(K::Enter, 1)},
      {"\n", false, key(K::Enter, 1)},
      {"\r\n", false, key(K::Enter, 2)},
      {"\r\r", false, key(K::Enter, 1)},
      {"\x03", false, key(K::Break, 1)},
      {"\x15", false, key(K::EraseLine, 1)},
      {"\x1a", false, key(K::Suspend, 1)},
      {"\t", false, key(K::Other, 1)},
      {std::string("\0", 1), false, key(K::Other, 1)},
      // A lone Esc waits for a possible sequence; alone at the end it is Escape.
      {"\x1b", false, std::nullopt},
      {"\x1b", true, key(K::Escape, 1)},
      {"\x1b\x1b", false, key(K::Escape, 1)},
      {"\x1b\x03", false, key(K::Escape, 1)},
      // Esc not followed by '[' or 'O' stands alone; the next byte is the next key.
      {"\x1bx", false, key(K::Escape, 1)},
      {"\x1b" "5", false, key(K::Escape, 1)},
      {"\x1b\xc3\xa4", false, key(K::Escape, 1)},
      // Arrows, plain and in application mode.
      {"\x1b[A", false, key(K::Up, 3)},
      {"\x1b[B", false, key(K::Down, 3)},
      {"\x1b[C", false, key(K::Right, 3)},
      {"\x1b[D", false, key(K::Left, 3)},
      {"\x1bOA", false, key(K::Up, 3)},
      {"\x1bOC", false, key(K::Right, 3)},
      {"\x1bOD", false, key(K::Left, 3)},
      // Word moves: Ctrl (and Alt) with Left and Right, in the common forms.
      {"\x1b[1;5D", false, key(K::WordLeft, 6)},
      {"\x1b[1;5C", false, key(K::WordRight, 6)},
      {"\x1b[1;3D", false, key(K::WordLeft, 6)},
      {"\x1b[1;7C", false, key(K::WordRight, 6)},
      {"\x1b[5D", false, key(K::WordLeft, 4)},
      {"\x1bO5C", false, key(K::WordRight, 4)},
      {"\x1bOd", false, key(K::WordLeft, 3)},
      {"\x1bOc", false, key(K::WordRight, 3)},
      {"\x1b[1;2D", false, key(K::Left, 6)},  // Shift+Left: no word move
      {"\x1b[d", false, key(K::Left, 3)},
      {"\x1b[1;5A", false, key(K::Up, 6)},
      // Home, End, Insert, Delete in their several forms.
      {"\x1b[H", false, key(K::Home, 3)},
      {"\x1b[F", false, key(K::End, 3)},
      {"\x1bOH", false, key(K::Home, 3)},
      {"\x1bOF", false, key(K::End, 3)},
      {"\x1b[1~", false, key(K::Home, 4)},
      {"\x1b[4~", false, key(K::End, 4)},
      {"\x1b[7~", false, key(K::Home, 4)},
      {"\x1b[8~", false, key(K::End, 4)},
      {"\x1b[2~", false, key(K::Insert, 4)},
      {"\x1b[3~", false, key(K::Delete, 4)},
      {"\x1b[3;5~", false, key(K::Delete, 6)},
      {"\x1b[1;5H", false, key(K::Home, 6)},
      // The keypad in application mode.
      {"\x1bOM", false, key(K::Enter, 3)},
      {"\x1bOp", false, character(U'0', 3)},
      {"\x1bOy", false, character(U'9', 3)},
      {"\x1bOn", false, character(U'.', 3)},
      {"\x1bOl", false, character(U',', 3)},
      {"\x1bOm", false, character(U'-', 3)},
      // Unknown complete sequences are consumed whole.
      {"\x1b[5~x", false, key(K::Other, 4)},
      {"\x1b[15;2~", false, key(K::Other, 7)},
      {"\x1bOP", false, key(K::Other, 3)},
      {"\x1b[[A", false, key(K::Other, 4)},
      {"\x1b[?1;2c", false, key(K::Other, 7)},
      {"\x1b[1 q", false, key(K::Other, 5)},
      {"\x1b[99999999999999999999~", false, key(K::Other, 23)},
      // Incomplete sequences wait, unless nothing more can come.
      {"\x1b[", false, std::nullopt},
      {"\x1b[1;5", false, std::nullopt},
      {"\x1bO", false, std::nullopt},
      {"\x1b[[", false, std::nullopt},
      {"\x1b[", true, key(K::Other, 2)},
      {"\x1b[1;5", true, key(K::Other, 5)},
      {"\x1b[" + std::string(40, '1'), false, key(K::Other, 42)},
      // A byte that cannot continue a sequence ends it and stays a key of its own.
      {"\x1b[1\x03", false, key(K::Other, 3)},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes) + (c.final ? " final" : ""));
    const std::optional<DecodedKey> got = decodeKey(c.bytes, c.final);
    EXPECT_EQ(describe(got), describe(c.expected));
  }
}

// Fast typing or a paste delivers Esc and the next character in one read: the line is
// erased and the character goes in.
TEST(DecodeKey, EscAndACharacterInOneReadEraseAndInsert) {
  const struct {
    std::string bytes;
    std::string line;
  } cases[] = {{"12\x1b" "5\r", "5"}, {"abc\x1bx\x1b" "yz\r", "yz"}, {"1\x1b\x1b" "2\r", "2"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    LineEditor editor;
    std::string_view rest = c.bytes;
    EditOutcome outcome = EditOutcome::Editing;
    while (!rest.empty() && outcome != EditOutcome::Accepted) {
      const std::optional<DecodedKey> decoded = decodeKey(rest, true);
      ASSERT_TRUE(decoded);
      outcome = editor.feed(decoded->key);
      rest.remove_prefix(decoded->length);
    }
    EXPECT_EQ(outcome, EditOutcome::Accepted);
    EXPECT_EQ(editor.text(), c.line);
  }
}

TEST(DecodeKey, NothingToDecode) {
  EXPECT_FALSE(decodeKey("", false));
  EXPECT_FALSE(decodeKey("", true));
}

}  // namespace
}  // namespace apfel
