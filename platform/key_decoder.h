// The terminal's key decoder: bytes to keys. No terminal or clock in here.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/keys.h"

namespace apfel {

// Decodes one key from the start of the bytes a terminal sent (UTF-8 text, control
// codes, escape sequences). Result: the key and how many bytes it used; nullopt when
// the bytes are an incomplete prefix that more bytes may complete (the caller waits a
// moment for them; a lone Esc that stays alone is then decoded with `final` = true).
struct DecodedKey {
  Key key;
  std::size_t length = 0;
};
std::optional<DecodedKey> decodeKey(std::string_view bytes, bool final);

}  // namespace apfel
