/*
 * Feeds the terminal's keys to the line editor until one of them yields a status.
 */
#include "platform/web/page_lines.h"

namespace apfel {

DialogueIo::Status PageLines::readLine(std::string& line) {
  line_.start();
  for (;;) {
    const Key key = *terminal_.nextKey(-1);
    if (const auto status = line_.take(key, terminal_.keyWaiting(), line)) return *status;
  }
}

}  // namespace apfel
