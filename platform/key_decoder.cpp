// Terminal bytes to keys: UTF-8 text, control codes and the escape sequences that
// common terminals send for the editing keys.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/key_decoder.h"
#include "platform/services.h"
#include "platform/keys.h"

namespace apfel {

namespace {

constexpr char kCsiIntroducer = '[';
constexpr char kSs3Introducer = 'O';
// A sequence that runs this long without its final byte is garbage, not a key still
// arriving: it is consumed as one unknown key so that the input never stalls on it.
constexpr std::size_t kMaxSequenceLength = 32;

// Modifier parameter of a sequence: 1 + a bit set of Shift (1), Alt (2), Ctrl (4).
constexpr int kModifierAlt = 2;
constexpr int kModifierCtrl = 4;

DecodedKey make(KeyKind kind, std::size_t length) { return {Key{kind, 0}, length}; }

bool isParameterByte(unsigned char b) { return b >= 0x30 && b <= 0x3F; }
bool isIntermediateByte(unsigned char b) { return b >= 0x20 && b <= 0x2F; }
bool isFinalByte(unsigned char b) { return b >= 0x40 && b <= 0x7E; }

// Up to two numeric parameters of a sequence ("1;5" -> 1, 5); missing ones are 0.
// Private markers such as '?' or '>' belong to replies, not to keys: not valid.
struct Parameters {
  int first = 0;
  int second = 0;
  int count = 0;
  bool valid = true;
};

Parameters readParameters(std::string_view text) {
  Parameters p;
  if (text.empty()) return p;
  p.count = 1;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      int& slot = p.count == 1 ? p.first : p.second;
      if (p.count <= 2 && slot < 10000) slot = slot * 10 + (c - '0');  // saturates
    } else if (c == ';') {
      if (p.count < 3) ++p.count;  // only the first two matter
    } else {
      p.valid = false;
    }
  }
  return p;
}

// Left and Right with Ctrl (or Alt, which some terminals use for the same purpose)
// move by words; other modifiers leave the key as it is.
KeyKind horizontal(KeyKind plain, KeyKind word, int modifier) {
  if (modifier <= 1) return plain;
  const int bits = modifier - 1;
  return (bits & (kModifierCtrl | kModifierAlt)) != 0 ? word : plain;
}

// The key of a sequence ending in a letter, with its modifier parameter.
DecodedKey letterKey(bool csi, char final, int modifier, std::size_t length) {
  switch (final) {
    case 'A': return make(KeyKind::Up, length);
    case 'B': return make(KeyKind::Down, length);
    case 'C': return make(horizontal(KeyKind::Right, KeyKind::WordRight, modifier), length);
    case 'D': return make(horizontal(KeyKind::Left, KeyKind::WordLeft, modifier), length);
    case 'H': return make(KeyKind::Home, length);
    case 'F': return make(KeyKind::End, length);
    default: break;
  }
  if (csi) {
    // rxvt-style Shift+Right and Shift+Left.
    if (final == 'c') return make(KeyKind::Right, length);
    if (final == 'd') return make(KeyKind::Left, length);
    return make(KeyKind::Other, length);
  }
  // rxvt-style Ctrl+Right and Ctrl+Left.
  if (final == 'c') return make(KeyKind::WordRight, length);
  if (final == 'd') return make(KeyKind::WordLeft, length);
  // The numeric keypad in application mode: Enter, and "*+,-./" and the digits on
  // 'j'..'y'.
  if (final == 'M') return make(KeyKind::Enter, length);
  if (final >= 'j' && final <= 'y') {
    return DecodedKey{Key{KeyKind::Character, static_cast<char32_t>(U'*' + (final - 'j'))}, length};
  }
  return make(KeyKind::Other, length);
}

// The key of a "CSI n ~" sequence (also '^' and '@', the Ctrl and Ctrl+Shift forms of
// rxvt-style terminals).
KeyKind numberedKey(int number) {
  switch (number) {
    case 1: case 7: return KeyKind::Home;
    case 2: return KeyKind::Insert;
    case 3: return KeyKind::Delete;
    case 4: case 8: return KeyKind::End;
    default: return KeyKind::Other;
  }
}

// bytes[0] is Esc, bytes[1] the introducer '[' or 'O'.
std::optional<DecodedKey> decodeSequence(std::string_view bytes, bool final) {
  const bool csi = bytes[1] == kCsiIntroducer;
  std::size_t i = 2;
  // "Esc [ [ x": function keys of the Linux console, one letter after a second '['.
  if (csi && i < bytes.size() && bytes[i] == '[') {
    if (i + 1 < bytes.size()) return make(KeyKind::Other, i + 2);
    return final ? std::optional(make(KeyKind::Other, bytes.size())) : std::nullopt;
  }
  const std::size_t parametersBegin = i;
  while (i < bytes.size() && isParameterByte(static_cast<unsigned char>(bytes[i]))) ++i;
  const std::size_t parametersEnd = i;
  while (i < bytes.size() && isIntermediateByte(static_cast<unsigned char>(bytes[i]))) ++i;

  if (i == bytes.size()) {
    // Incomplete. Once no more bytes come, the fragment is one unknown key (a lone
    // Esc followed by '[' or 'O' is what Alt+[ and Alt+O send).
    if (final || i >= kMaxSequenceLength) return make(KeyKind::Other, i);
    return std::nullopt;
  }
  const auto last = static_cast<unsigned char>(bytes[i]);
  if (!isFinalByte(last)) {
    // A byte that cannot belong to a sequence ends the broken one before it, so that
    // the byte (Ctrl-C, say) still counts as a key of its own.
    return make(KeyKind::Other, i);
  }
  const std::size_t length = i + 1;
  if (parametersEnd != i) return make(KeyKind::Other, length);  // intermediates: not ours

  const Parameters p =
      readParameters(bytes.substr(parametersBegin, parametersEnd - parametersBegin));
  if (!p.valid) return make(KeyKind::Other, length);
  const char finalChar = static_cast<char>(last);
  if (finalChar == '~' || finalChar == '^' || finalChar == '@') {
    if (!csi) return make(KeyKind::Other, length);
    return make(numberedKey(p.first), length);
  }
  // "CSI 1;5D" carries the modifier second; SS3 forms ("Esc O 5D") and the short
  // "CSI 5D" carry it alone.
  const int modifier = p.count >= 2 ? p.second : p.first;
  return letterKey(csi, finalChar, modifier, length);
}

std::optional<DecodedKey> decodeEscape(std::string_view bytes, bool final) {
  if (bytes.size() == 1) {
    return final ? std::optional(make(KeyKind::Escape, 1)) : std::nullopt;
  }
  const char next = bytes[1];
  if (next == kCsiIntroducer || next == kSs3Introducer) return decodeSequence(bytes, final);
  // Anything else after Esc (a character typed quickly after it, a control code,
  // another Esc) is a key of its own: the Esc stands alone.
  return make(KeyKind::Escape, 1);
}

std::optional<DecodedKey> decodeControl(std::string_view bytes) {
  switch (bytes[0]) {
    case 0x03: return make(KeyKind::Break, 1);
    case 0x08: case 0x7F: return make(KeyKind::Backspace, 1);
    case 0x15: return make(KeyKind::EraseLine, 1);
    case 0x1A: return make(KeyKind::Suspend, 1);
    case '\n': return make(KeyKind::Enter, 1);
    case '\r':
      // CR LF arriving together (pasted or redirected text) is one line end; a CR
      // alone is Enter at once, without waiting for a LF that may never come.
      return make(KeyKind::Enter, bytes.size() > 1 && bytes[1] == '\n' ? 2 : 1);
    default: return make(KeyKind::Other, 1);
  }
}

// One UTF-8 encoded character. Malformed input becomes one unknown key per maximal
// valid prefix, so that decoding always advances.
std::optional<DecodedKey> decodeUtf8(std::string_view bytes, bool final) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  std::size_t need = 0;
  char32_t value = 0;
  // The permitted range of the second byte excludes overlong forms, surrogates and
  // values beyond U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
    value = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    value = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    value = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return make(KeyKind::Other, 1);
  }
  for (std::size_t k = 1; k <= need; ++k) {
    if (k >= bytes.size()) {
      return final ? std::optional(make(KeyKind::Other, k)) : std::nullopt;
    }
    const auto b = static_cast<unsigned char>(bytes[k]);
    if (b < low || b > high) return make(KeyKind::Other, k);
    low = 0x80;
    high = 0xBF;
    value = (value << 6) | (b & 0x3Fu);
  }
  // C1 control codes are not text.
  if (value <= 0x9F) return make(KeyKind::Other, need + 1);
  return DecodedKey{Key{KeyKind::Character, value}, need + 1};
}

}  // namespace

std::optional<DecodedKey> decodeKey(std::string_view bytes, bool final) {
  if (bytes.empty()) return std::nullopt;
  const auto b = static_cast<unsigned char>(bytes[0]);
  if (b == static_cast<unsigned char>(kEsc)) return decodeEscape(bytes, final);
  if (b < 0x20 || b == 0x7F) return decodeControl(bytes);
  if (b < 0x80) return DecodedKey{Key{KeyKind::Character, b}, 1};
  return decodeUtf8(bytes, final);
}

}  // namespace apfel
