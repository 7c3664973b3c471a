// One conversion between two character sets through the C library's converters, opened
// once and run over whole texts with a chosen way past what it cannot convert.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <iconv.h>

namespace apfel {

// What a conversion does with a character it cannot convert.
struct Fallback {
  bool keepIncomplete;  // leave an incomplete sequence at the end for more bytes
  bool sourceUtf8;      // skip an unconvertible character whole, not byte by byte
  bool replace;         // write '?' for it (else leave it out)
};

class CharConversion {
 public:
  // Throws std::runtime_error when the C library has no such conversion.
  CharConversion(const char* to, const char* from);
  ~CharConversion();
  CharConversion(const CharConversion&) = delete;
  CharConversion& operator=(const CharConversion&) = delete;

  // Converts as much of `in` as possible into `sink`, a function taking (bytes, count).
  // Returns the bytes used.
  template <typename Sink>
  std::size_t run(std::string_view in, Fallback fallback, Sink&& sink);
  // The one byte that `character` (the whole of one character) converts to, nullopt when
  // it converts to none, to several, or only by a replacement.
  std::optional<uint8_t> toSingleByte(std::string_view character);

 private:
  void reset() { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }
  // Steps past the character at `in` that could not be converted.
  static void skip(Fallback fallback, char*& in, std::size_t& inLeft);

  iconv_t cd_;
};

// A sink for run that appends to `out`.
inline auto appendTo(std::string& out) {
  return [&out](const char* bytes, std::size_t count) { out.append(bytes, count); };
}

template <typename Sink>
std::size_t CharConversion::run(std::string_view in, Fallback fallback, Sink&& sink) {
  reset();
  char* inPtr = const_cast<char*>(in.data());
  std::size_t inLeft = in.size();
  char buffer[256];
  while (inLeft > 0) {
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    const std::size_t result = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
    sink(buffer, static_cast<std::size_t>(outPtr - buffer));
    if (result != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
    if (errno == EINVAL && fallback.keepIncomplete) break;
    // EILSEQ, or an incomplete sequence that no more bytes will complete.
    if (fallback.replace) sink("?", 1);
    skip(fallback, inPtr, inLeft);
    reset();
  }
  return in.size() - inLeft;
}

}  // namespace apfel
