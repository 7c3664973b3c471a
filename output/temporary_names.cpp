#include "output/temporary_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace apfel {

namespace {

// The 64-bit FNV-1a hash: fixed by its definition, so that every version and build names
// the temporary files of a target alike.
uint64_t fnv1a(std::string_view bytes) {
  uint64_t hash = 0xcbf29ce484222325;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3;
  }
  return hash;
}

bool isLetterOrDigit(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// The writer's process id when `name` is `stem` followed by the decimal id (no leading
// zero), a dot and 6 letters or digits; nothing for any other name.
std::optional<pid_t> writerOf(std::string_view name, std::string_view stem) {
  if (!name.starts_with(stem)) return std::nullopt;
  name.remove_prefix(stem.size());
  const std::size_t dot = name.find('.');
  if (dot == 0 || dot == std::string_view::npos || dot > 10 || name[0] == '0') return std::nullopt;
  const std::string_view digits = name.substr(0, dot), letters = name.substr(dot + 1);
  if (letters.size() != 6 || !std::all_of(letters.begin(), letters.end(), isLetterOrDigit)) return std::nullopt;
  int64_t pid = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    pid = pid * 10 + (c - '0');
  }
  if (pid > INT_MAX) return std::nullopt;
  return static_cast<pid_t>(pid);
}

bool hasEnded(pid_t pid) { return kill(pid, 0) == -1 && errno == ESRCH; }

// The hidden names of each folder looked through, those not yet removed.
struct HiddenNames {
  std::mutex mutex;
  std::map<std::string, std::vector<std::string>> byFolder;
};

std::vector<std::string> hiddenNamesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  DIR* const entries = opendir(folder.c_str());
  if (entries == nullptr) return names;
  while (const dirent* entry = readdir(entries)) {
    if (entry->d_name[0] == '.') names.emplace_back(entry->d_name);
  }
  closedir(entries);
  return names;
}

}  // namespace

std::string temporaryStem(const std::string& name) {
  std::size_t shown = std::min(name.size(), kShownBytes);
  // Not in the middle of a character: UTF-8 continuation bytes are 10xxxxxx.
  while (shown < name.size() && shown > 0 && (static_cast<unsigned char>(name[shown]) & 0xC0) == 0x80) --shown;
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(fnv1a(name)));
  std::string stem = ".";
  stem.append(name, 0, shown);
  stem += '.';
  stem += hash;
  stem += '.';
  return stem;
}

void removeEndedTemporaries(const std::filesystem::path& folder, const std::string& stem) {
  static HiddenNames hidden;
  const std::lock_guard lock(hidden.mutex);
  const auto [place, fresh] = hidden.byFolder.try_emplace(folder.string());
  std::vector<std::string>& names = place->second;
  if (fresh) names = hiddenNamesIn(folder);
  std::erase_if(names, [&](const std::string& name) {
    const std::optional<pid_t> writer = writerOf(name, stem);
    if (!writer || !hasEnded(*writer)) return false;
    const std::filesystem::path path = folder / name;
    struct stat status {};
    return lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || unlink(path.c_str()) == 0;
  });
}

}  // namespace apfel
