// Window and terminal keys as readKey hands them over, and the keyboard buffer.
#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/desktop/key_codes.h"

namespace apfel {
namespace {

std::string describe(const KeyString& key) {
  if (key.length == 0) return "empty";
  if (key.length == 1) return "char " + std::to_string(static_cast<uint8_t>(key.code[0]));
  return "ext " + std::to_string(static_cast<uint8_t>(key.code[1]));
}

TEST(DesktopKeys, WindowKeysToCodes) {
  const KeyString none{};
  const struct {
    const char* name;
    SDL_Keycode key;
    uint16_t mod;
    KeyString expected;
  } cases[] = {
      {"Esc", SDLK_ESCAPE, KMOD_NONE, KeyString::character(27)},
      {"Enter", SDLK_RETURN, KMOD_NONE, KeyString::character(13)},
      {"keypad Enter", SDLK_KP_ENTER, KMOD_NUM, KeyString::character(13)},
      {"Backspace", SDLK_BACKSPACE, KMOD_NONE, KeyString::character(8)},
      {"Tab", SDLK_TAB, KMOD_NONE, KeyString::character(9)},
      {"Shift+Tab", SDLK_TAB, KMOD_LSHIFT, KeyString::extended(0x0F)},
      {"Ctrl-C", SDLK_c, KMOD_LCTRL, KeyString::character(3)},
      {"Ctrl-A", SDLK_a, KMOD_RCTRL, KeyString::character(1)},
      {"Ctrl-Z", SDLK_z, KMOD_LCTRL, KeyString::character(26)},
      {"plain letter comes as text", SDLK_c, KMOD_NONE, none},
      {"digit comes as text", SDLK_5, KMOD_NONE, none},
      {"Up", SDLK_UP, KMOD_NONE, KeyString::extended(0x48)},
      {"Down", SDLK_DOWN, KMOD_NONE, KeyString::extended(0x50)},
      {"Left", SDLK_LEFT, KMOD_NONE, KeyString::extended(0x4B)},
      {"Right", SDLK_RIGHT, KMOD_NONE, KeyString::extended(0x4D)},
      {"Home", SDLK_HOME, KMOD_NONE, KeyString::extended(0x47)},
      {"End", SDLK_END, KMOD_NONE, KeyString::extended(0x4F)},
      {"Ins", SDLK_INSERT, KMOD_NONE, KeyString::extended(0x52)},
      {"Del", SDLK_DELETE, KMOD_NONE, KeyString::extended(0x53)},
      {"PgUp", SDLK_PAGEUP, KMOD_NONE, KeyString::extended(0x49)},
      {"PgDn", SDLK_PAGEDOWN, KMOD_NONE, KeyString::extended(0x51)},
      {"Ctrl+Left", SDLK_LEFT, KMOD_LCTRL, KeyString::extended(0x73)},
      {"Ctrl+Right", SDLK_RIGHT, KMOD_LCTRL, KeyString::extended(0x74)},
      {"Ctrl+Up has no code", SDLK_UP, KMOD_LCTRL, none},
      {"Shift+Up", SDLK_UP, KMOD_LSHIFT, KeyString::extended(0x48)},
      {"F1", SDLK_F1, KMOD_NONE, KeyString::extended(0x3B)},
      {"F10", SDLK_F10, KMOD_NONE, KeyString::extended(0x44)},
      {"F11", SDLK_F11, KMOD_NONE, KeyString::extended(0x85)},
      {"F12", SDLK_F12, KMOD_NONE, KeyString::extended(0x86)},
      {"Shift+F1", SDLK_F1, KMOD_LSHIFT, KeyString::extended(0x54)},
      {"Ctrl+F10", SDLK_F10, KMOD_LCTRL, KeyString::extended(0x67)},
      {"Alt+F2", SDLK_F2, KMOD_LALT, KeyString::extended(0x69)},
      {"keypad 8 without Num Lock", SDLK_KP_8, KMOD_NONE, KeyString::extended(0x48)},
      {"keypad period without Num Lock", SDLK_KP_PERIOD, KMOD_NONE, KeyString::extended(0x53)},
      {"keypad 8 with Num Lock comes as text", SDLK_KP_8, KMOD_NUM, none},
      {"Shift alone", SDLK_LSHIFT, KMOD_LSHIFT, none},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(describe(keyFromWindow(c.key, c.mod)), describe(c.expected)) << c.name;
  }
}

TEST(DesktopKeys, TerminalKeysToCodes) {
  const struct {
    Key key;
    KeyString expected;
  } cases[] = {
      {{KeyKind::Character, 0x84}, KeyString::character('\x84')},
      {{KeyKind::Character, U'a'}, KeyString::character('a')},
      {{KeyKind::Escape, 0}, KeyString::character(27)},
      {{KeyKind::Enter, 0}, KeyString::character(13)},
      {{KeyKind::Backspace, 0}, KeyString::character(8)},
      {{KeyKind::Break, 0}, KeyString::character(3)},
      {{KeyKind::EraseLine, 0}, KeyString::character(21)},
      {{KeyKind::Suspend, 0}, KeyString::character(26)},
      {{KeyKind::Up, 0}, KeyString::extended(0x48)},
      {{KeyKind::Down, 0}, KeyString::extended(0x50)},
      {{KeyKind::Left, 0}, KeyString::extended(0x4B)},
      {{KeyKind::Right, 0}, KeyString::extended(0x4D)},
      {{KeyKind::Home, 0}, KeyString::extended(0x47)},
      {{KeyKind::End, 0}, KeyString::extended(0x4F)},
      {{KeyKind::Insert, 0}, KeyString::extended(0x52)},
      {{KeyKind::Delete, 0}, KeyString::extended(0x53)},
      {{KeyKind::WordLeft, 0}, KeyString::extended(0x73)},
      {{KeyKind::WordRight, 0}, KeyString::extended(0x74)},
      {{KeyKind::Other, 0}, KeyString{}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(describe(keyFromTerminal(c.key)), describe(c.expected)) << static_cast<int>(c.key.kind);
  }
}

TEST(DesktopKeys, BufferKeepsOrderAcrossTheWrapAndDropsWhenFull) {
  KeyRing ring;
  EXPECT_TRUE(ring.pop().empty());
  // Fill and drain partly so that the stored keys wrap around the end of the storage.
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(ring.push(KeyString::character(static_cast<char>(i))));
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(ring.pop().is(static_cast<char>(i)));
  for (std::size_t i = 0; i < KeyRing::kCapacity; ++i) {
    ASSERT_TRUE(ring.push(KeyString::extended(static_cast<uint8_t>(i))));
  }
  EXPECT_FALSE(ring.push(KeyString::character(kEsc)));  // the newest key is the one lost
  EXPECT_EQ(ring.size(), KeyRing::kCapacity);
  for (std::size_t i = 0; i < KeyRing::kCapacity; ++i) {
    const KeyString key = ring.pop();
    ASSERT_EQ(key.length, 2);
    EXPECT_EQ(static_cast<uint8_t>(key.code[1]), i);
  }
  EXPECT_TRUE(ring.pop().empty());
  ring.push(KeyString::character('x'));
  ring.clear();
  EXPECT_TRUE(ring.pop().empty());
}

}  // namespace
}  // namespace apfel
