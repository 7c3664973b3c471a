// The value parser of inputValues: an accepted line to the values it asks for.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/services.h"

namespace apfel {

enum class ParseResult : uint8_t { Accepted, Redo, Overflow };

// Parses one value per target from an accepted line. Writes the targets only when the
// result is Accepted.
ParseResult parseValues(std::string_view line, std::span<const InputTarget> targets);

}  // namespace apfel
