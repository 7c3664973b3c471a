// The null backend: no display, no dialogue, no keys, a pointer that rests. The screen
// lives only in the shared model, so a picture is rendered exactly as the viewer renders
// it and taken from the framebuffer afterwards; it also states the interface in the
// fewest lines.
#pragma once

#include "platform/screen_services.h"

namespace apfel {

class HeadlessServices final : public ScreenServices {
 public:
  // There is nobody to answer: the values come from elsewhere (a command line).
  void inputValues(std::string_view prompt, std::span<const InputTarget> targets) override;
  // The keyboard buffer is always empty.
  KeyString readKey() override { return {}; }
  // Throws the message on as FatalError, for the caller to report.
  [[noreturn]] void reportFatal(std::string_view message) override;

 protected:
  // A pointer driver is present; the pointer rests at (0, 0) with no button down.
  int16_t resetPointer() override { return 2; }
  PointerState pointerStatus() override { return {}; }
};

}  // namespace apfel
