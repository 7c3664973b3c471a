#include "platform/desktop/charset.h"

#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstring>
#include <strings.h>
#include <langinfo.h>
#include <stdexcept>

namespace apfel {

namespace {

constexpr const char* kCodePage = "IBM437";
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1));

iconv_t openConverter(const char* to, const char* from) {
  const iconv_t cd = iconv_open(to, from);
  if (cd == kNoConverter) {
    throw std::runtime_error(std::string("no character conversion from ") + from + " to " + to);
  }
  return cd;
}

bool isUtf8Name(const char* name) {
  return strcasecmp(name, "UTF-8") == 0 || strcasecmp(name, "UTF8") == 0;
}

bool isUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// What a conversion does with a character it cannot convert.
struct Fallback {
  bool keepIncomplete;  // leave an incomplete sequence at the end for more bytes
  bool sourceUtf8;      // skip an unconvertible character whole, not byte by byte
  bool replace;         // write '?' for it (else leave it out)
};

// Converts as much of `in` as possible into `sink`, a function taking (bytes, count).
// Returns the bytes used.
template <typename Sink>
std::size_t convert(iconv_t cd, std::string_view in, Fallback fallback, Sink&& sink) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* inPtr = const_cast<char*>(in.data());
  std::size_t inLeft = in.size();
  char buffer[256];
  while (inLeft > 0) {
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    const std::size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    sink(buffer, static_cast<std::size_t>(outPtr - buffer));
    if (result != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
    if (errno == EINVAL && fallback.keepIncomplete) break;
    // EILSEQ, or an incomplete sequence that no more bytes will complete.
    if (fallback.replace) sink("?", 1);
    do {
      ++inPtr;
      --inLeft;
    } while (fallback.sourceUtf8 && inLeft > 0 && isUtf8Continuation(*inPtr));
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  return in.size() - inLeft;
}

auto appendTo(std::string& out) {
  return [&out](const char* bytes, std::size_t count) { out.append(bytes, count); };
}

}  // namespace

Charset::Charset(const char* terminalCodeset)
    : toTerminal_(openConverter(terminalCodeset, kCodePage)),
      fromTerminal_(openConverter(kCodePage, terminalCodeset)),
      toUtf8_(openConverter("UTF-8", terminalCodeset)),
      fromUtf8_(openConverter(kCodePage, "UTF-8")),
      terminalIsUtf8_(isUtf8Name(terminalCodeset)) {}

Charset::~Charset() {
  iconv_close(toTerminal_);
  iconv_close(fromTerminal_);
  iconv_close(toUtf8_);
  iconv_close(fromUtf8_);
}

void Charset::toTerminal(std::string_view cp437, std::string& out) {
  convert(toTerminal_, cp437, Fallback{false, false, true}, appendTo(out));
}

std::string Charset::lineToCp437(std::string_view terminalBytes) {
  std::string line;
  convert(fromTerminal_, terminalBytes, Fallback{false, terminalIsUtf8_, true}, appendTo(line));
  return line;
}

std::size_t Charset::terminalToUtf8(std::string_view terminalBytes, std::string& out) {
  if (terminalIsUtf8_) {
    out.append(terminalBytes);
    return terminalBytes.size();
  }
  return convert(toUtf8_, terminalBytes, Fallback{true, false, true}, appendTo(out));
}

std::size_t Charset::textToCp437(std::string_view utf8, char* out, std::size_t capacity) {
  std::size_t written = 0;
  convert(fromUtf8_, utf8, Fallback{false, true, false}, [&](const char* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count && written < capacity; ++i) out[written++] = bytes[i];
  });
  return written;
}

std::optional<uint8_t> Charset::toCp437(char32_t codePoint) {
  // UTF-8 of the code point, then one conversion; several output bytes or a
  // replacement mean the code page has no such character.
  char utf8[4];
  std::size_t length;
  if (codePoint < 0x80) {
    utf8[0] = static_cast<char>(codePoint);
    length = 1;
  } else if (codePoint < 0x800) {
    utf8[0] = static_cast<char>(0xC0 | (codePoint >> 6));
    utf8[1] = static_cast<char>(0x80 | (codePoint & 0x3F));
    length = 2;
  } else if (codePoint < 0x10000) {
    if (codePoint >= 0xD800 && codePoint < 0xE000) return std::nullopt;
    utf8[0] = static_cast<char>(0xE0 | (codePoint >> 12));
    utf8[1] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    utf8[2] = static_cast<char>(0x80 | (codePoint & 0x3F));
    length = 3;
  } else if (codePoint < 0x110000) {
    utf8[0] = static_cast<char>(0xF0 | (codePoint >> 18));
    utf8[1] = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    utf8[2] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    utf8[3] = static_cast<char>(0x80 | (codePoint & 0x3F));
    length = 4;
  } else {
    return std::nullopt;
  }
  iconv(fromUtf8_, nullptr, nullptr, nullptr, nullptr);
  char* inPtr = utf8;
  std::size_t inLeft = length;
  char result[4];
  char* outPtr = result;
  std::size_t outLeft = sizeof result;
  if (iconv(fromUtf8_, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) return std::nullopt;
  if (outPtr - result != 1) return std::nullopt;
  return static_cast<uint8_t>(result[0]);
}

const char* localeCodeset() {
  setlocale(LC_CTYPE, "");
  return nl_langinfo(CODESET);
}

}  // namespace apfel
