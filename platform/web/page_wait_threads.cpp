// Waiting for the page with threads: the program runs on a thread of its own and sleeps
// until the page's thread hands something in.
#include <chrono>

#include "platform/web/page_link.h"

namespace apfel {

bool PageLink::waitFor(int timeoutMs, bool typedOnly) {
  std::unique_lock lock(mutex_);
  return inputArrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return inputWaiting(typedOnly); });
}

void PageLink::yieldToPage() {}

}  // namespace apfel
