#include "platform/desktop/console.h"

#include <string>

#include "platform/key_decoder.h"
#include "platform/line_view.h"

namespace apfel {

namespace {

// How long the bytes of one key may take to arrive one after the other; a lone Esc is
// decoded as the Esc key once this passes without more.
constexpr int kSequenceGapMs = 50;

}  // namespace

void Console::write(std::string_view cp437) {
  column_ = columnAfterText(column_, cp437, terminal_.columns());
  buffer_.clear();
  charset_.toTerminal(cp437, buffer_);
  terminal_.write(buffer_);
}

void Console::writeControl(std::string_view bytes) {
  if (terminal_.movesCursor()) terminal_.write(bytes);
}

void Console::beep() {
  if (terminal_.outputIsTerminal()) terminal_.write("\a");
}

void Console::clear() {
  if (terminal_.movesCursor()) terminal_.write("\x1b[H\x1b[2J");
  column_ = 0;
}

void Console::moveTo(int row, int column) {
  if (!terminal_.movesCursor()) return;
  terminal_.write("\x1b[" + std::to_string(row) + ';' + std::to_string(column) + 'H');
  column_ = column - 1;
}

TerminalKeys::Result TerminalKeys::next(int timeoutMs) {
  for (;;) {
    if (!pending_.empty()) {
      if (const auto decoded = decodeKey(pending_, false)) {
        pending_.erase(0, decoded->length);
        return {Status::Key, decoded->key};
      }
      // The start of a sequence: wait briefly for the rest, else take it as it is.
      if (readMore(kSequenceGapMs) == Terminal::ReadStatus::Data) continue;
      const auto decoded = decodeKey(pending_, true);
      const std::size_t used = decoded && decoded->length > 0 ? decoded->length : 1;
      pending_.erase(0, used);
      return {Status::Key, decoded ? decoded->key : Key{}};
    }
    switch (readMore(timeoutMs)) {
      case Terminal::ReadStatus::Data: continue;
      case Terminal::ReadStatus::Timeout: return {Status::Timeout, {}};
      case Terminal::ReadStatus::Continued: return {Status::Continued, {}};
      case Terminal::ReadStatus::End:
        if (!raw_.empty()) {
          // Bytes that never completed a character of the terminal's set.
          raw_.clear();
          pending_ += '?';
          continue;
        }
        return {Status::End, {}};
    }
  }
}

bool TerminalKeys::keyWaiting() const { return !pending_.empty() && decodeKey(pending_, false).has_value(); }

void TerminalKeys::discard() {
  raw_.clear();
  pending_.clear();
  terminal_.discardInput();
}

Terminal::ReadStatus TerminalKeys::readMore(int timeoutMs) {
  const Terminal::ReadStatus status = terminal_.read(raw_, timeoutMs);
  if (status == Terminal::ReadStatus::Data) raw_.erase(0, charset_.terminalToUtf8(raw_, pending_));
  return status;
}

}  // namespace apfel
