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
#include <random>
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

// The entries of the open folder but . and .., all read before any is removed: a folder
// read while names are removed may skip some.
std::vector<std::string> namesIn(DIR* entries) {
  std::vector<std::string> names;
  while (const dirent* entry = readdir(entries)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  return names;
}

// Removes the folder at `path` with its files, the folder opened without following a link
// and each entry removed by its name in it: a link goes as a link, and a folder in it
// stays (and so the folder).
bool removeFolderWithFiles(const std::filesystem::path& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* const entries = fdopendir(fd);
  if (entries == nullptr) {
    close(fd);
    return false;
  }
  for (const std::string& name : namesIn(entries)) unlinkat(fd, name.c_str(), 0);
  closedir(entries);
  return rmdir(path.c_str()) == 0;
}

// The hidden names of each folder looked through, those not yet removed.
struct HiddenNames {
  std::mutex mutex;
  std::map<std::string, std::vector<std::string>> byFolder;
};

std::vector<std::string> hiddenNamesIn(const std::filesystem::path& folder) {
  DIR* const entries = opendir(folder.c_str());
  if (entries == nullptr) return {};
  std::vector<std::string> names = namesIn(entries);
  closedir(entries);
  std::erase_if(names, [](const std::string& name) { return name[0] != '.'; });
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

int createTemporary(const std::filesystem::path& folder, const std::string& stem, std::string& path,
                    const std::function<int(const std::string& path)>& create) {
  const std::string named = (folder / stem).string() + std::to_string(getpid()) + '.';
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    path = named;
    for (int i = 0; i < 6; ++i) path += kLetters[random() % (sizeof kLetters - 1)];
    const int error = create(path);
    if (error == 0) return 0;
    path.clear();
    if (error != EEXIST) return error;
  }
  return EEXIST;
}

void removeEndedTemporaries(const std::filesystem::path& folder, const std::string& stem, TemporaryKind kind) {
  static HiddenNames hidden;
  const std::lock_guard lock(hidden.mutex);
  const auto [place, fresh] = hidden.byFolder.try_emplace(folder.string());
  std::vector<std::string>& names = place->second;
  if (fresh) names = hiddenNamesIn(folder);
  // A name stays listed until it is gone: the other kind may yet ask for it.
  std::erase_if(names, [&](const std::string& name) {
    const std::optional<pid_t> writer = writerOf(name, stem);
    if (!writer || !hasEnded(*writer)) return false;
    const std::filesystem::path path = folder / name;
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) return true;
    if (kind == TemporaryKind::kFile) return S_ISREG(status.st_mode) && unlink(path.c_str()) == 0;
    return S_ISDIR(status.st_mode) && removeFolderWithFiles(path);
  });
}

}  // namespace apfel
