// Input from outside (a recipe's text, a file name, an argument) as a message shows it:
// nothing of it can move the cursor, clear the screen or rename the terminal's window.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace apfel {

// The characters of input a message quotes at most; a longer text ends in "...".
inline constexpr std::size_t kQuotedCharacters = 80;
// A whole message line that may quote input where another library put it: its own words
// and a quote or two fit.
inline constexpr std::size_t kMessageCharacters = 240;

// The text read as UTF-8 with every control character written as \xNN, one escape per
// byte: C0 (0x00..0x1F, ESC among them), DEL (0x7F), the C1 characters U+0080..U+009F,
// and every byte that is not part of a well-formed UTF-8 character (in a terminal of
// another character set it could be a C1 control). Other characters stay as they are.
// After `limit` characters of the text (an escaped byte counts as one) the rest is
// replaced by "...".
std::string quoteInput(std::string_view text, std::size_t limit = kQuotedCharacters);

// The same without the cut: for a whole message that may hold input somewhere.
std::string escapeControls(std::string_view text);

}  // namespace apfel
