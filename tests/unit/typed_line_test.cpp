// A line typed on a terminal: keys to the line, what the terminal is sent meanwhile.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/line_view.h"
#include "platform/typed_line.h"

namespace apfel {
namespace {

using Status = DialogueIo::Status;

// A UTF-8 terminal of a chosen width that notes everything it is sent, each kind apart.
class FakeTerminal final : public TextTerminal {
 public:
  explicit FakeTerminal(int width, bool showsEditing = true) : width_(width), showsEditing_(showsEditing) {}

  void write(std::string_view cp437) override {
    written += cp437;
    column_ = columnAfterText(column_, cp437, width_);
  }
  void writeControl(std::string_view bytes) override { redraws.emplace_back(bytes); }
  void beep() override { ++beeps; }
  int column() const override { return column_; }
  void setColumn(int column) override { column_ = column; }
  int width() const override { return width_; }
  bool showsEditing() const override { return showsEditing_; }
  CodePage437& codePage() override { return codePage_; }

  std::string written;               // text, in code page 437
  std::vector<std::string> redraws;  // one entry a redraw
  int beeps = 0;

 private:
  int width_;
  bool showsEditing_;
  int column_ = 0;
  CodePage437 codePage_{"UTF-8"};
};

Key character(char32_t c) { return {KeyKind::Character, c}; }

// Feeds the keys, each with whether more wait behind it, until one ends the line.
std::optional<Status> type(TypedLine& line, const std::vector<Key>& keys, std::string& text) {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (const auto status = line.take(keys[i], i + 1 < keys.size(), text)) return status;
  }
  return std::nullopt;
}

TEST(TypedLine, CharactersReachTheLineInTheCodePageAndTheTerminalInItsSet) {
  FakeTerminal terminal(80);
  terminal.write("Zahl? ");
  TypedLine line(terminal);
  line.start();
  std::string text;
  // The euro sign is not in the code page, U+0001 is no printable character: beeps.
  EXPECT_EQ(line.take(character(U'\u20AC'), false, text), std::nullopt);
  EXPECT_EQ(line.take(character(U'\u0001'), false, text), std::nullopt);
  EXPECT_EQ(terminal.beeps, 2);
  EXPECT_TRUE(terminal.redraws.empty());

  EXPECT_EQ(line.take(character(U'\u00E4'), false, text), std::nullopt);
  EXPECT_EQ(terminal.redraws.back(), "\r\x1b[6C\x1b[J\xC3\xA4\r\x1b[7C");
  EXPECT_EQ(line.take({KeyKind::Enter}, false, text), Status::Line);
  EXPECT_EQ(text, "\x84");
  EXPECT_EQ(terminal.redraws.back(), "\r\x1b[6C\x1b[J\xC3\xA4");
  EXPECT_EQ(terminal.column(), 7);  // just after the line, where the dialogue writes on
  EXPECT_EQ(terminal.written, "Zahl? ");
}

TEST(TypedLine, PastedKeysAreRedrawnOnceAfterTheLast) {
  FakeTerminal terminal(80);
  TypedLine line(terminal);
  line.start();
  std::string text;
  EXPECT_EQ(type(line, {character('1'), character(','), character('5')}, text), std::nullopt);
  EXPECT_EQ(terminal.redraws, std::vector<std::string>{"\r\x1b[J" "1,5\r\x1b[3C"});
}

TEST(TypedLine, AKeyTheEditorRefusesBeepsAndBreakEndsTheLineAsTyped) {
  FakeTerminal terminal(80);
  TypedLine line(terminal);
  line.start();
  std::string text;
  EXPECT_EQ(line.take({KeyKind::Up}, false, text), std::nullopt);  // no function here
  EXPECT_EQ(terminal.beeps, 1);
  EXPECT_EQ(type(line, {character('4'), character('2'), {KeyKind::Break}}, text), Status::Break);
  EXPECT_EQ(text, "42");
  EXPECT_EQ(terminal.column(), 2);
}

TEST(TypedLine, APromptThatFilledItsRowPutsTheLineOnTheNext) {
  FakeTerminal terminal(10);
  terminal.write("Rechentief");  // ten columns: the row waits to wrap
  TypedLine line(terminal);
  line.start();
  EXPECT_EQ(terminal.written, "Rechentief\n");
  std::string text;
  EXPECT_EQ(type(line, {character('7'), {KeyKind::Enter}}, text), Status::Line);
  EXPECT_EQ(terminal.redraws.back(), "\r\x1b[J" "7");
  EXPECT_EQ(terminal.column(), 1);
}

TEST(TypedLine, WithoutEditingShownOnlyTheFinishedLineIsWritten) {
  FakeTerminal terminal(80, false);
  terminal.write("Zahl? ");
  TypedLine line(terminal);
  line.start();
  std::string text;
  EXPECT_EQ(type(line, {character('1'), {KeyKind::Backspace}, character('2'), {KeyKind::Enter}}, text),
            Status::Line);
  EXPECT_EQ(text, "2");
  EXPECT_TRUE(terminal.redraws.empty());
  EXPECT_EQ(terminal.written, "Zahl? 2");
}

}  // namespace
}  // namespace apfel
