#include "output/temporary_files.h"

#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "platform/ending_signals.h"

namespace apfel {

namespace {

// More files than the programs ever write at once: two outputs of apfel-render, the
// saver's one picture and the folder check.
constexpr int kPlaces = 16;

enum State : int { kFree, kFilling, kListed };

struct Place {
  std::atomic<int> state{kFree};
  char path[PATH_MAX]{};
};
static_assert(std::atomic<int>::is_always_lock_free);

Place places[kPlaces];

// Run by the handler of an ending signal: only unlink, on paths published by kListed.
void removeListedFiles() {
  for (Place& place : places) {
    if (place.state.load(std::memory_order_acquire) == kListed) unlink(place.path);
  }
}

}  // namespace

int listTemporaryFile(const char* path) {
  addEndingStep(removeListedFiles);
  const std::size_t length = std::strlen(path);
  if (length >= PATH_MAX) return -1;
  for (int i = 0; i < kPlaces; ++i) {
    int expected = kFree;
    if (!places[i].state.compare_exchange_strong(expected, kFilling, std::memory_order_acquire)) continue;
    std::memcpy(places[i].path, path, length + 1);
    places[i].state.store(kListed, std::memory_order_release);
    return i;
  }
  return -1;
}

void unlistTemporaryFile(int place) {
  if (place < 0 || place >= kPlaces) return;
  places[place].state.store(kFree, std::memory_order_release);
}

}  // namespace apfel
