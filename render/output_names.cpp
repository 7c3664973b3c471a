#include "render/output_names.h"

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <string>
#include <system_error>

namespace apfel {

namespace {

namespace fs = std::filesystem;

// The file a chain of symbolic links ends in, absolute and without "." or "..": where a
// new file of that name is created. nullopt for a loop or a link that cannot be read.
std::optional<fs::path> resolvedFile(fs::path path) {
  std::error_code error;
  path = fs::absolute(path, error);
  if (error) return std::nullopt;
  for (int links = 0; links < 40; ++links) {
    if (!fs::is_symlink(fs::symlink_status(path, error))) {
      fs::path resolved = fs::weakly_canonical(path, error);
      return error ? std::nullopt : std::optional(std::move(resolved));
    }
    const fs::path next = fs::read_symlink(path, error);
    if (error) return std::nullopt;
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  return std::nullopt;
}

bool sameResolvedFile(const fs::path& a, const fs::path& b) {
  struct stat first {}, second {};
  const bool firstExists = stat(a.c_str(), &first) == 0;
  const bool secondExists = stat(b.c_str(), &second) == 0;
  if (firstExists && secondExists) return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
  // A file that exists is not one that does not.
  return !firstExists && !secondExists && a == b;
}

bool isFrameName(const std::string& name) {
  constexpr std::string_view kStart = "frame-", kEnd = ".png";
  if (name.size() < kStart.size() + 5 + kEnd.size() || !name.starts_with(kStart) || !name.ends_with(kEnd)) {
    return false;
  }
  return std::all_of(name.begin() + kStart.size(), name.end() - kEnd.size(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

bool sameFile(const fs::path& a, const fs::path& b) {
  const std::optional<fs::path> first = resolvedFile(a);
  const std::optional<fs::path> second = resolvedFile(b);
  return first && second && sameResolvedFile(*first, *second);
}

bool namesAFrameFile(const fs::path& movie, const fs::path& folder) {
  const std::optional<fs::path> file = resolvedFile(movie);
  const std::optional<fs::path> frames = resolvedFile(folder);
  if (!file || !frames) return false;
  if (sameResolvedFile(*file, *frames)) return true;
  return isFrameName(file->filename().string()) && sameResolvedFile(file->parent_path(), *frames);
}

}  // namespace apfel
