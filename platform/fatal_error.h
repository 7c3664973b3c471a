// The program's fatal errors. Kept apart from the services so that the arithmetic,
// which raises "Overflow", needs nothing else of the platform.
#pragma once

#include <stdexcept>

namespace apfel {

// A fatal error of the program: "Overflow", "Illegal function call", "Division by zero".
// Thrown where it arises; the entry reports it through the services.
class FatalError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The fatal error of a service asked for what it cannot do: a graphics screen where no
// display can show one, a block or a text cell off the screen.
[[noreturn]] inline void illegalFunctionCall() { throw FatalError("Illegal function call"); }

}  // namespace apfel
