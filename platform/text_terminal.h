// The terminal a backend shows its text screen on, as a line typed there needs it: code
// page 437 text out with the output column kept track of, and the terminal's own bytes
// for what moves the cursor. The desktop's terminal and the page's implement it.
#pragma once

#include <string_view>

#include "platform/code_page.h"

namespace apfel {

class TextTerminal {
 public:
  // Code page 437 text; "\n" is a line end.
  virtual void write(std::string_view cp437) = 0;
  // Bytes already in the terminal's set that move the cursor on their own (escape
  // sequences of a redraw); the caller tells the new column with setColumn.
  virtual void writeControl(std::string_view bytes) = 0;
  virtual void beep() = 0;
  // 0-based output column; width() while a filled row waits to wrap.
  virtual int column() const = 0;
  virtual void setColumn(int column) = 0;
  virtual int width() const = 0;
  // Whether a line is shown while it is edited; when not (the output goes elsewhere
  // than a terminal), only the finished line is written.
  virtual bool showsEditing() const = 0;
  // The conversions between the code page and the terminal's set.
  virtual CodePage437& codePage() = 0;

 protected:
  ~TextTerminal() = default;
};

}  // namespace apfel
