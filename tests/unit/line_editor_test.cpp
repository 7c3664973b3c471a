// The line editor driven by key sequences.
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/keys.h"
#include "platform/line_editor.h"

namespace apfel {
namespace {

// Keys written as text: every byte a character key, except the names in angle
// brackets: <L> <R> <H> <E> <BS> <DEL> <INS> <WL> <WR> <UP> <DN> <ESC> <U> <ENT> <BRK> <X>.
std::vector<Key> keys(std::string_view script) {
  struct Named {
    std::string_view name;
    KeyKind kind;
  };
  static constexpr Named kNames[] = {
      {"<L>", KeyKind::Left},       {"<R>", KeyKind::Right},      {"<H>", KeyKind::Home},
      {"<E>", KeyKind::End},        {"<BS>", KeyKind::Backspace}, {"<DEL>", KeyKind::Delete},
      {"<INS>", KeyKind::Insert},   {"<WL>", KeyKind::WordLeft},  {"<WR>", KeyKind::WordRight},
      {"<UP>", KeyKind::Up},        {"<DN>", KeyKind::Down},      {"<ESC>", KeyKind::Escape},
      {"<U>", KeyKind::EraseLine},  {"<ENT>", KeyKind::Enter},    {"<BRK>", KeyKind::Break},
      {"<X>", KeyKind::Other},
  };
  std::vector<Key> out;
  while (!script.empty()) {
    bool named = false;
    for (const Named& n : kNames) {
      if (script.starts_with(n.name)) {
        out.push_back(Key{n.kind, 0});
        script.remove_prefix(n.name.size());
        named = true;
        break;
      }
    }
    if (!named) {
      out.push_back(Key{KeyKind::Character, static_cast<unsigned char>(script.front())});
      script.remove_prefix(1);
    }
  }
  return out;
}

struct FeedResult {
  int beeps = 0;
  EditOutcome last = EditOutcome::Editing;
};

// Feeds every key and checks the editor's invariants after each one.
FeedResult feedAll(LineEditor& editor, const std::vector<Key>& sequence) {
  FeedResult run;
  for (const Key& k : sequence) {
    run.last = editor.feed(k);
    if (run.last == EditOutcome::Beep) ++run.beeps;
    EXPECT_LE(editor.text().size(), LineEditor::kMaxLength);
    EXPECT_LE(editor.cursor(), editor.text().size());
  }
  return run;
}

struct EditCase {
  std::string script;
  std::string text;
  std::size_t cursor;
  int beeps = 0;
  EditOutcome last = EditOutcome::Editing;
  bool overwrite = false;
};

const std::string kFull(LineEditor::kMaxLength, 'x');

std::string withFirst(char c, std::string s) {
  s.front() = c;
  return s;
}

std::string withLast(std::string s, char c) {
  s.back() = c;
  return s;
}

std::string then(std::string s, std::string_view more) {
  s.append(more);
  return s;
}

TEST(LineEditor, Table) {
  const EditCase cases[] = {
      // Typing and moving.
      {"", "", 0},
      {"abc", "abc", 3},
      {"ab<L>c", "acb", 2},
      {"abc<H>x", "xabc", 1},
      {"abc<H><E>x", "abcx", 4},
      {"abc<L><L><R>x", "abxc", 3},
      // Deleting on either side of the cursor.
      {"abc<BS>", "ab", 2},
      {"abc<L><BS>", "ac", 1},
      {"abc<H><DEL>", "bc", 0},
      {"abc<L><DEL>", "ab", 2},
      // Against the edges nothing happens, and nothing beeps.
      {"<BS><L><DEL><R>", "", 0},
      {"ab<H><BS><L>", "ab", 0},
      {"ab<DEL><R>", "ab", 2},
      // Overwrite mode replaces, and appends at the end.
      {"abc<H><INS>xy", "xyc", 2, 0, EditOutcome::Editing, true},
      {"ab<INS>cd", "abcd", 4, 0, EditOutcome::Editing, true},
      {"abc<H><INS>x<INS>y", "xybc", 2},
      {"ab<INS><INS>", "ab", 2},
      // Word moves: blanks and commas separate words.
      {"12 345 6<WL>x", "12 345 x6", 8},
      {"12 345 6<WL><WL>x", "12 x345 6", 4},
      {"12 345 6<WL><WL><WL><WL>x", "x12 345 6", 1},
      {"12 345<L><WL>x", "12 x345", 4},
      {"1.5, -2<WL>x", "1.5, x-2", 6},
      {"1.5,  -2<H><WR>x", "1.5,  x-2", 7},
      {"12 345 6<H><WR><WR>x", "12 345 x6", 8},
      {"12 345<H><WR><WR><WR>x", "12 345x", 7},
      {"ab  <WL>x", "xab  ", 1},
      {"  ab<H><WR>x", "  xab", 3},
      // Up and Down only beep; other keys are ignored.
      {"ab<UP><DN>c", "abc", 3, 2},
      {"a<X>b", "ab", 2},
      // Esc and Ctrl-U erase the line; the mode stays.
      {"abc<L><ESC>", "", 0},
      {"abc<U>d", "d", 1},
      {"abc<INS><ESC>", "", 0, 0, EditOutcome::Editing, true},
      // Enter and Break end the line as it stands.
      {"12<L><ENT>", "12", 1, 0, EditOutcome::Accepted},
      {"12<BRK>", "12", 2, 0, EditOutcome::Break},
      // The length limit: a further character is refused with a beep, wherever the
      // cursor is; overwriting within a full line is no lengthening.
      {kFull, kFull, 255},
      {then(kFull, "y"), kFull, 255, 1, EditOutcome::Beep},
      {then(kFull, "<H>yz"), kFull, 0, 2, EditOutcome::Beep},
      {then(kFull, "<H><INS>y"), withFirst('y', kFull), 1, 0, EditOutcome::Editing, true},
      {then(kFull, "<INS>y"), kFull, 255, 1, EditOutcome::Beep, true},
      {then(kFull, "y<BS>z"), withLast(kFull, 'z'), 255, 1},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.script.substr(0, 60));
    LineEditor editor;
    const FeedResult run = feedAll(editor, keys(c.script));
    EXPECT_EQ(editor.text(), c.text);
    EXPECT_EQ(editor.cursor(), c.cursor);
    EXPECT_EQ(run.beeps, c.beeps);
    EXPECT_EQ(run.last, c.last);
    EXPECT_EQ(editor.overwrite(), c.overwrite);
  }
}

TEST(LineEditor, CharactersAreCodePage437Bytes) {
  LineEditor editor;
  feedAll(editor, {Key{KeyKind::Character, 0x84}, Key{KeyKind::Character, 0xFF},
                   Key{KeyKind::Character, 0x1F}, Key{KeyKind::Character, 0x100},
                   Key{KeyKind::Character, U'\u20ac'}});
  EXPECT_EQ(editor.text(), "\x84\xff");
}

TEST(LineEditor, ClearStartsAFreshLineInInsertMode) {
  LineEditor editor;
  feedAll(editor, keys("abc<L><INS>"));
  editor.clear();
  EXPECT_EQ(editor.text(), "");
  EXPECT_EQ(editor.cursor(), 0u);
  EXPECT_FALSE(editor.overwrite());
  feedAll(editor, keys("xy<H>z"));
  EXPECT_EQ(editor.text(), "zxy");
}

}  // namespace
}  // namespace apfel
