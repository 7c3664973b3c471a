#include "platform/web/page_terminal.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "platform/line_view.h"
#include "platform/key_decoder.h"

namespace apfel {

namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1));

iconv_t openConverter(const char* to, const char* from) {
  const iconv_t cd = iconv_open(to, from);
  if (cd == kNoConverter) {
    throw std::runtime_error(std::string("no character conversion from ") + from + " to " + to);
  }
  return cd;
}

void appendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

PageTerminal::PageTerminal(PageLink& page)
    : page_(page), toUtf8_(openConverter("UTF-8", "CP437")), fromUtf8_(openConverter("CP437", "UTF-8")) {}

PageTerminal::~PageTerminal() {
  iconv_close(toUtf8_);
  iconv_close(fromUtf8_);
}

void PageTerminal::write(std::string_view cp437) {
  for (const char c : cp437) {
    if (c == '\n' || c == '\r') {
      column_ = 0;
    } else if (c == '\a') {
    } else if (c == '\b') {
      if (column_ > 0) column_ = std::min(column_ - 1, kColumns - 1);
    } else {
      column_ = columnAfter(column_, 1, kColumns);
    }
  }
  buffer_.clear();
  toTerminalSet(cp437, buffer_);
  page_.write(buffer_);
}

void PageTerminal::clear() {
  page_.write("\x1b[H\x1b[2J");
  column_ = 0;
}

void PageTerminal::moveTo(int row, int column) {
  page_.write("\x1b[" + std::to_string(row) + ';' + std::to_string(column) + 'H');
  column_ = column - 1;
}

void PageTerminal::toTerminalSet(std::string_view cp437, std::string& out) {
  // Every byte of the code page has a character, so the conversion never stops early.
  iconv(toUtf8_, nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(cp437.data());
  std::size_t inLeft = cp437.size();
  char chunk[256];
  while (inLeft > 0) {
    char* outPtr = chunk;
    std::size_t outLeft = sizeof chunk;
    const std::size_t result = iconv(toUtf8_, &in, &inLeft, &outPtr, &outLeft);
    out.append(chunk, static_cast<std::size_t>(outPtr - chunk));
    if (result == static_cast<std::size_t>(-1) && outPtr == chunk) break;
  }
}

std::optional<uint8_t> PageTerminal::toCp437(char32_t codePoint) {
  std::string utf8;
  appendUtf8(codePoint, utf8);
  iconv(fromUtf8_, nullptr, nullptr, nullptr, nullptr);
  char* in = utf8.data();
  std::size_t inLeft = utf8.size();
  char byte[4];
  char* out = byte;
  std::size_t outLeft = sizeof byte;
  // The C library of the web build replaces a character the code page lacks by '*' and
  // counts it as converted irreversibly: only a reversible conversion of the whole
  // character is a code page byte.
  const std::size_t irreversible = iconv(fromUtf8_, &in, &inLeft, &out, &outLeft);
  if (irreversible != 0 || inLeft != 0 || out - byte != 1) return std::nullopt;
  return static_cast<uint8_t>(byte[0]);
}

std::optional<Key> PageTerminal::nextKey(int timeoutMs) {
  for (;;) {
    page_.takeTyped(pending_);
    if (!pending_.empty()) {
      // The terminal sends each key's bytes at once: what has come is all there is.
      const auto decoded = decodeKey(pending_, true);
      const std::size_t used = decoded && decoded->length > 0 ? decoded->length : 1;
      pending_.erase(0, used);
      return decoded ? decoded->key : Key{};
    }
    if (timeoutMs == 0) return std::nullopt;
    if (!page_.waitForTyped(timeoutMs < 0 ? 1000 : timeoutMs) && timeoutMs > 0) return std::nullopt;
  }
}

void PageTerminal::discardKeys() {
  page_.discardTyped();
  pending_.clear();
}

}  // namespace apfel
