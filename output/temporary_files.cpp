#include "output/temporary_files.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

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

// A frames folder at a time, and one to spare.
constexpr int kFolders = 2;

struct Folder {
  std::atomic<int> state{kFree};
  std::atomic<bool> linking{false};  // publishes `into`
  char path[PATH_MAX]{};
  char into[PATH_MAX]{};
};

Folder folders[kFolders];

// Calls `each` with the name of every entry of the open folder but . and .., reading it
// with the system call itself: the library's folder reading allocates, which a signal
// handler must not.
template <typename Each>
void forEachName(int folder, Each each) {
  // The records of getdents64: inode and offset (8 bytes each), the record's length
  // (2 bytes), the type (1 byte), then the name ending in a zero byte.
  constexpr long kLengthAt = 16;
  constexpr long kNameAt = 19;
  alignas(8) char buffer[4096];
  for (;;) {
    const long bytes = syscall(SYS_getdents64, folder, buffer, sizeof buffer);
    if (bytes <= 0) return;
    for (long at = 0; at < bytes;) {
      unsigned short length = 0;
      std::memcpy(&length, buffer + at + kLengthAt, sizeof length);
      const char* const name = buffer + at + kNameAt;
      at += length;
      if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) each(name);
    }
  }
}

bool sameFile(int folder, int other, const char* name) {
  struct stat own {}, there {};
  return fstatat(folder, name, &own, AT_SYMLINK_NOFOLLOW) == 0 &&
         fstatat(other, name, &there, AT_SYMLINK_NOFOLLOW) == 0 && own.st_dev == there.st_dev &&
         own.st_ino == there.st_ino;
}

// Run by the handler: removes the folder's files (and their links in `into`, when given),
// then the folder. A folder read while names are removed may skip some, so it is read
// again until it can be removed.
void removeFolder(const char* path, const char* into) {
  const int folder = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return;
  const int other = into != nullptr ? open(into, O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
  for (int pass = 0; pass < 8; ++pass) {
    forEachName(folder, [folder, other](const char* name) {
      if (other >= 0 && sameFile(folder, other, name)) unlinkat(other, name, 0);
      unlinkat(folder, name, 0);
    });
    if (rmdir(path) == 0) break;
    lseek(folder, 0, SEEK_SET);
  }
  if (other >= 0) close(other);
  close(folder);
}

// Run by the handler of an ending signal: only async-signal-safe calls, on paths
// published by kListed; a folder's files may be listed files too, so these go first.
void removeListedFiles() {
  for (Place& place : places) {
    if (place.state.load(std::memory_order_acquire) == kListed) unlink(place.path);
  }
  for (Folder& folder : folders) {
    if (folder.state.load(std::memory_order_acquire) != kListed) continue;
    removeFolder(folder.path, folder.linking.load(std::memory_order_acquire) ? folder.into : nullptr);
  }
}

// Takes a free place of the list for the path (copied): its index, -1 when the list is
// full or the path too long.
template <typename Entry, std::size_t places>
int listIn(Entry (&list)[places], const char* path) {
  addEndingStep(removeListedFiles);
  // A normal end (a return from main, std::exit) while a file is listed leaves it behind
  // as surely as a signal would: its writer never finished.
  static std::once_flag atExit;
  std::call_once(atExit, [] { std::atexit(removeListedFiles); });
  const std::size_t length = std::strlen(path);
  if (length >= PATH_MAX) return -1;
  for (std::size_t i = 0; i < places; ++i) {
    int expected = kFree;
    if (!list[i].state.compare_exchange_strong(expected, kFilling, std::memory_order_acquire)) continue;
    std::memcpy(list[i].path, path, length + 1);
    list[i].state.store(kListed, std::memory_order_release);
    return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

int listTemporaryFile(const char* path) { return listIn(places, path); }

void unlistTemporaryFile(int place) {
  if (place < 0 || place >= kPlaces) return;
  places[place].state.store(kFree, std::memory_order_release);
}

int listTemporaryFolder(const char* path) { return listIn(folders, path); }

bool linkTemporaryFolderInto(int place, const char* into) {
  if (place < 0 || place >= kFolders) return true;
  Folder& folder = folders[place];
  folder.linking.store(false, std::memory_order_release);
  if (into == nullptr) return true;
  const std::size_t length = std::strlen(into);
  if (length >= PATH_MAX) return false;
  std::memcpy(folder.into, into, length + 1);
  folder.linking.store(true, std::memory_order_release);
  return true;
}

void unlistTemporaryFolder(int place) {
  if (place < 0 || place >= kFolders) return;
  // The next folder in this place starts without links.
  folders[place].linking.store(false, std::memory_order_relaxed);
  folders[place].state.store(kFree, std::memory_order_release);
}

}  // namespace apfel
