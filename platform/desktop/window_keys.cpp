#include "platform/desktop/window_keys.h"

#include <SDL.h>

#include "platform/key_codes.h"

namespace apfel {

namespace {

// Navigation keys: plain and with Ctrl. A zero means the combination has no code.
struct Navigation {
  SDL_Keycode key;
  SDL_Keycode keypad;  // the keypad key that acts as it while Num Lock is off
  uint8_t plain;
  uint8_t ctrl;
};

constexpr Navigation kNavigation[] = {
    {SDLK_UP, SDLK_KP_8, scan::kUp, 0},
    {SDLK_DOWN, SDLK_KP_2, scan::kDown, 0},
    {SDLK_LEFT, SDLK_KP_4, scan::kLeft, scan::kCtrlLeft},
    {SDLK_RIGHT, SDLK_KP_6, scan::kRight, scan::kCtrlRight},
    {SDLK_HOME, SDLK_KP_7, scan::kHome, scan::kCtrlHome},
    {SDLK_END, SDLK_KP_1, scan::kEnd, scan::kCtrlEnd},
    {SDLK_PAGEUP, SDLK_KP_9, scan::kPageUp, scan::kCtrlPageUp},
    {SDLK_PAGEDOWN, SDLK_KP_3, scan::kPageDown, scan::kCtrlPageDown},
    {SDLK_INSERT, SDLK_KP_0, scan::kInsert, 0},
    {SDLK_DELETE, SDLK_KP_PERIOD, scan::kDelete, 0},
};

KeyString functionKey(SDL_Keycode key, uint16_t modifiers) {
  if (key == SDLK_F11) return KeyString::extended(scan::kF11);
  if (key == SDLK_F12) return KeyString::extended(scan::kF12);
  const auto index = static_cast<uint8_t>(key - SDLK_F1);
  if (modifiers & KMOD_ALT) return KeyString::extended(static_cast<uint8_t>(scan::kAltF1 + index));
  if (modifiers & KMOD_CTRL) return KeyString::extended(static_cast<uint8_t>(scan::kCtrlF1 + index));
  if (modifiers & KMOD_SHIFT) return KeyString::extended(static_cast<uint8_t>(scan::kShiftF1 + index));
  return KeyString::extended(static_cast<uint8_t>(scan::kF1 + index));
}

}  // namespace

KeyString keyFromWindow(int32_t sdlKeycode, uint16_t sdlModifiers) {
  const SDL_Keycode key = sdlKeycode;
  const bool ctrl = (sdlModifiers & KMOD_CTRL) != 0;
  switch (key) {
    case SDLK_ESCAPE: return KeyString::character(kEsc);
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return KeyString::character('\r');
    case SDLK_BACKSPACE: return KeyString::character('\b');
    case SDLK_TAB: return (sdlModifiers & KMOD_SHIFT) ? KeyString::extended(0x0F) : KeyString::character('\t');
    default: break;
  }
  // Ctrl with a letter gives its control code (Ctrl-C is 3); no text event follows.
  if (ctrl && key >= SDLK_a && key <= SDLK_z) {
    return KeyString::character(static_cast<char>(key - SDLK_a + 1));
  }
  if (key >= SDLK_F1 && key <= SDLK_F12) return functionKey(key, sdlModifiers);
  for (const Navigation& n : kNavigation) {
    // With Num Lock on, a keypad digit is text and arrives as a text event.
    const bool keypad = key == n.keypad && (sdlModifiers & KMOD_NUM) == 0;
    if (key != n.key && !keypad) continue;
    if (!ctrl) return KeyString::extended(n.plain);
    return n.ctrl != 0 ? KeyString::extended(n.ctrl) : KeyString{};
  }
  return {};
}

}  // namespace apfel
