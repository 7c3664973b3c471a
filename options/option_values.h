// The values of the programs' options that are neither the dialogue's answers nor a
// recipe's frames: a whole number and a scale. A recipe reads its scale with them too.
#pragma once

#include <optional>
#include <string_view>

namespace apfel {

// A whole number as the tool's options take it: an optional sign, then decimal digits
// only; nullopt otherwise or beyond int.
std::optional<int> parseToolInteger(std::string_view text);

// 1..kMaxScale. Throws std::invalid_argument naming the fault.
int parseScale(std::string_view text);

}  // namespace apfel
