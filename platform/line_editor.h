// The line editor of inputValues: keys to a line of code page 437 text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/keys.h"

namespace apfel {

enum class EditOutcome : uint8_t { Editing, Beep, Accepted, Break };

// The line being edited: code page 437 bytes, a cursor and the insert/overwrite mode.
class LineEditor {
 public:
  static constexpr std::size_t kMaxLength = 255;

  EditOutcome feed(Key key);
  std::string_view text() const { return text_; }
  std::size_t cursor() const { return cursor_; }
  bool overwrite() const { return overwrite_; }
  void clear();

 private:
  std::string text_;       // the line, never longer than kMaxLength
  std::size_t cursor_ = 0;  // insertion point, 0..text_.size()
  bool overwrite_ = false;  // toggled by Ins
};

}  // namespace apfel
