// Waiting for the page without threads: the program runs on the page's own thread, so it
// hands the thread back to the page (its events, its animation frames) until input has
// come or the time is up, and is resumed where it stood.
#include <emscripten.h>

#include <algorithm>

#include "platform/web/page_link.h"

namespace apfel {

namespace {

// How long one yield lasts at most while input is awaited: short enough that an answer
// is seen at once, long enough that the page idles meanwhile.
constexpr int kYieldMs = 5;

}  // namespace

bool PageLink::waitFor(int timeoutMs, bool typedOnly) {
  const double end = emscripten_get_now() + timeoutMs;
  for (;;) {
    emscripten_sleep(static_cast<unsigned>(std::clamp(static_cast<int>(end - emscripten_get_now()), 0, kYieldMs)));
    {
      const std::lock_guard lock(mutex_);
      if (inputWaiting(typedOnly)) return true;
    }
    if (emscripten_get_now() >= end) return false;
  }
}

void PageLink::yieldToPage() { emscripten_sleep(0); }

}  // namespace apfel
