// Arbitrary terminal bytes decoded into keys and fed to the line editor. Checks that
// decoding always advances within the bytes, that a key decodes the same from exactly
// the bytes it used, and that the line never exceeds its limit nor the cursor the line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "platform/key_decoder.h"
#include "platform/keys.h"
#include "platform/line_editor.h"

namespace {

using apfel::DecodedKey;
using apfel::EditOutcome;
using apfel::Key;
using apfel::KeyKind;
using apfel::LineEditor;

void check(bool condition) {
  if (!condition) std::abort();
}

bool same(const std::optional<DecodedKey>& a, const std::optional<DecodedKey>& b) {
  if (!a || !b) return a.has_value() == b.has_value();
  return a->key == b->key && a->length == b->length;
}

// Code points to code page 437 bytes, roughly: Latin-1 passes, the rest becomes '?'.
Key toEditorKey(Key key) {
  if (key.kind == KeyKind::Character && key.character > 0xFF) key.character = U'?';
  return key;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  LineEditor editor;
  while (!bytes.empty()) {
    std::optional<DecodedKey> decoded = apfel::decodeKey(bytes, false);
    if (decoded) {
      check(same(apfel::decodeKey(bytes, true), decoded));
    } else {
      decoded = apfel::decodeKey(bytes, true);
    }
    check(decoded.has_value());
    check(decoded->length >= 1 && decoded->length <= bytes.size());
    check(same(apfel::decodeKey(bytes.substr(0, decoded->length), true), decoded));
    bytes.remove_prefix(decoded->length);

    const std::size_t before = editor.text().size();
    const EditOutcome outcome = editor.feed(toEditorKey(decoded->key));
    check(editor.text().size() <= LineEditor::kMaxLength);
    check(editor.cursor() <= editor.text().size());
    if (outcome == EditOutcome::Beep && decoded->key.kind == KeyKind::Character) {
      check(before == LineEditor::kMaxLength);
    }
    if (outcome == EditOutcome::Accepted || outcome == EditOutcome::Break) editor.clear();
  }
  return 0;
}
