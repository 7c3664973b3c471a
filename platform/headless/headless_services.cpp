/*
 * Answers a request for input and a fatal report by throwing, each exception holding its own copy
 * of the text.
 */
#include "platform/headless/headless_services.h"

#include <stdexcept>
#include <string>

namespace apfel {

void HeadlessServices::inputValues(std::string_view prompt, std::span<const InputTarget>) {
  throw std::logic_error("no dialogue without a terminal: " + std::string(prompt));
}

void HeadlessServices::reportFatal(std::string_view message) { throw FatalError(std::string(message)); }

}  // namespace apfel
