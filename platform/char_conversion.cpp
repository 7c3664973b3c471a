#include "platform/char_conversion.h"

#include <stdexcept>
#include <string>

namespace apfel {

namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1));

bool isUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

CharConversion::CharConversion(const char* to, const char* from) : cd_(iconv_open(to, from)) {
  if (cd_ == kNoConverter) {
    throw std::runtime_error(std::string("no character conversion from ") + from + " to " + to);
  }
}

CharConversion::~CharConversion() { iconv_close(cd_); }

void CharConversion::skip(Fallback fallback, char*& in, std::size_t& inLeft) {
  do {
    ++in;
    --inLeft;
  } while (fallback.sourceUtf8 && inLeft > 0 && isUtf8Continuation(*in));
}

std::optional<uint8_t> CharConversion::toSingleByte(std::string_view character) {
  reset();
  char* inPtr = const_cast<char*>(character.data());
  std::size_t inLeft = character.size();
  char result[4];
  char* outPtr = result;
  std::size_t outLeft = sizeof result;
  // A C library may replace a character the target set lacks (by '*', say) and count it
  // as converted irreversibly: only a reversible conversion of the whole character counts.
  const std::size_t irreversible = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
  if (irreversible != 0 || inLeft != 0 || outPtr - result != 1) return std::nullopt;
  return static_cast<uint8_t>(result[0]);
}

}  // namespace apfel
