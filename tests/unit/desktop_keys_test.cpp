// Window keys as readKey hands them over.
#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/desktop/window_keys.h"

namespace apfel {
namespace {

// Turns a key into text so that a failed comparison prints something readable: Esc becomes "char
// 27", Up (0x48) "ext 72". For a longer key only the second byte goes into the text, so that is
// the byte the cases compare.
std::string describe(const KeyString& key) {
  if (key.length == 0) return "empty";
  if (key.length == 1) return "char " + std::to_string(static_cast<uint8_t>(key.code[0]));
  // Without the cast a code above 0x7F would come out negative where char is signed: F11 (0x85)
  // would print -123 instead of 133.
  return "ext " + std::to_string(static_cast<uint8_t>(key.code[1]));
}

TEST(DesktopKeys, WindowKeysToCodes) {
  // Expected where a key press must yield nothing. For a plain letter or digit the character comes
  // from the text event, so a code here as well would enter it twice.
  const KeyString none{};
  const struct {
    const char* name;
    SDL_Keycode key;
    // SDL's modifier bits, which differ for the left and right key; the Ctrl cases use both. Num
    // Lock is a bit too: it turns keypad 8 from 0x48 into no code, but leaves keypad Enter at 13.
    uint16_t mod;
    // Ctrl with a letter gives its place in the alphabet, so A is 1 and Z is 26. Ctrl moves Left
    // from 0x4B to 0x73, while Shift leaves Up at 0x48.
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
    // A mismatch does not stop the loop, so one run reports every wrong key by its name.
    EXPECT_EQ(describe(keyFromWindow(c.key, c.mod)), describe(c.expected)) << c.name;
  }
}

}  // namespace
}  // namespace apfel
