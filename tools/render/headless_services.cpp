/*
 * Serves the program without a terminal: text goes to the screen object, while a dialogue, the
 * program's end and a fatal error each reach the caller as an exception.
 */
#include "tools/render/headless_services.h"

#include <stdexcept>
#include <string>

namespace apfel {

namespace {

constexpr int16_t kPointerInterrupt = 0x33;

}  // namespace

void HeadlessServices::printText(std::string_view text) {
  screen.writeText(text);
  screen.lineEnd();
}

void HeadlessServices::inputValues(std::string_view prompt, std::span<const InputTarget>) {
  throw std::logic_error("no dialogue without a terminal: " + std::string(prompt));
}

void HeadlessServices::callInterrupt(int16_t& number, const Registers& in, Registers& out) {
  if (number < 0 || number > 255) {
    // Tells the caller that the number was out of range; `out` stays untouched, as it does for
    // interrupts other than the pointer's.
    number = -1;
    return;
  }
  if (number != kPointerInterrupt) return;
  out = Registers{};
  if (in.ax == 0) out.ax = -1;  // reset: driver present
}

void HeadlessServices::endProgram() { throw ProgramExit{}; }

void HeadlessServices::reportFatal(std::string_view message) { throw FatalError(std::string(message)); }

}  // namespace apfel
