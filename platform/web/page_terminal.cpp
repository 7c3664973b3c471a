/*
 * Translates between the program's code page 437 text and the page's UTF-8 bytes: write converts
 * and tracks the column, while nextKey collects typed bytes in pending_ and decodes one key per
 * call.
 */
#include "platform/web/page_terminal.h"

#include "platform/line_view.h"
#include "platform/key_decoder.h"

namespace apfel {

void PageTerminal::write(std::string_view cp437) {
  column_ = columnAfterText(column_, cp437, kColumns);
  buffer_.clear();
  codePage_.toTerminal(cp437, buffer_);
  page_.write(buffer_);
}

void PageTerminal::clear() {
  page_.write("\x1b[H\x1b[2J");
  column_ = 0;
}

void PageTerminal::moveTo(int row, int column) {
  page_.write("\x1b[" + std::to_string(row) + ';' + std::to_string(column) + 'H');
  // Terminal columns count from 1, column_ from 0.
  column_ = column - 1;
}

std::optional<Key> PageTerminal::nextKey(int timeoutMs) {
  for (;;) {
    page_.takeTyped(pending_);
    if (!pending_.empty()) {
      // The terminal sends each key's bytes at once: what has come is all there is.
      const auto decoded = decodeKey(pending_, true);
      // Undecodable input still uses up one byte, so the next call moves on.
      const std::size_t used = decoded && decoded->length > 0 ? decoded->length : 1;
      pending_.erase(0, used);
      return decoded ? decoded->key : Key{};
    }
    if (timeoutMs == 0) return std::nullopt;
    // A negative timeout waits in slices of 1000 ms and never gives up.
    if (!page_.waitForTyped(timeoutMs < 0 ? 1000 : timeoutMs) && timeoutMs > 0) return std::nullopt;
  }
}

void PageTerminal::discardKeys() {
  page_.discardTyped();
  pending_.clear();
}

}  // namespace apfel
