/*
 * Builds printing, the pointer interrupt and the program's end from virtual calls, so that a
 * backend's overrides take part in them.
 */
#include "platform/screen_services.h"

namespace apfel {

namespace {

// The flag bits an interrupt takes over from the caller's record.
constexpr uint16_t kLoadedFlags = 0x0FD5;

}  // namespace

void ScreenServices::printText(std::string_view text) {
  showText(text);
  showText("\n");
}

void ScreenServices::callInterrupt(int16_t& number, const Registers& in, Registers& out) {
  // A number outside 0..255 is reported back as -1, and `out` is left untouched.
  if (number < 0 || number > 255) {
    number = -1;
    return;
  }
  // Working on a copy lets `in` and `out` be the same record.
  Registers registers = in;
  registers.flags = static_cast<int16_t>(static_cast<uint16_t>(in.flags) & kLoadedFlags);
  if (number == kPointerInterrupt) {
    switch (registers.ax) {
      case kPointerReset: {
        const int16_t buttons = resetPointer();
        registers.ax = buttons > 0 ? int16_t{-1} : int16_t{0};
        registers.bx = buttons;
        break;
      }
      case kPointerStatus: {
        const PointerState state = pointerStatus();
        registers.bx = state.leftButton ? int16_t{1} : int16_t{0};
        registers.cx = state.x;
        registers.dx = state.y;
        break;
      }
      default:
        break;
    }
  }
  out = registers;
}

void ScreenServices::endProgram() {
  // This must come before the throw; being virtual, it also runs the backend's own switch to text.
  if (screen.mode() != Screen::Mode::Text) setTextMode();
  throw ProgramExit{};
}

}  // namespace apfel
