#include "output/atomic_folder.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

#include "output/atomic_file.h"
#include "output/temporary_files.h"
#include "output/temporary_names.h"
#include "platform/quoted_input.h"

namespace apfel {

namespace {

// Writes the folder's entries to the disk; returns the errno of a failure, else 0.
int syncFolder(const std::filesystem::path& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int error = fsync(fd) == 0 ? 0 : errno;
  close(fd);
  return error;
}

// The start of the temporary folder's name inside a folder that exists (see
// temporary_names.h): its files are for the folder itself.
constexpr char kInsideStem[] = ".new.";

// The answers of a file system that has no hard links (or no more for the file).
bool withoutHardLinks(int error) { return error == EPERM || error == EOPNOTSUPP || error == EMLINK; }

}  // namespace

AtomicFolder::AtomicFolder(std::filesystem::path folder)
    : folder_(std::move(folder)), target_(folder_.has_filename() ? folder_ : folder_.parent_path()) {
  std::error_code absent;  // the folder need not exist
  const std::string name = target_.filename().string();
  const bool ownName = !name.empty() && name != "." && name != "..";
  std::error_code error;
  const std::filesystem::path above = target_.parent_path();
  const std::filesystem::path beside = above.empty() ? "." : above;
  if (ownName && !std::filesystem::exists(std::filesystem::symlink_status(target_, absent))) {
    if (!above.empty()) std::filesystem::create_directories(above, error);
    if (error) failToCreate(error.value());
    renamed_ = true;
    removeEndedTemporaries(beside, temporaryStem(name), TemporaryKind::kFolder);
    createTemporary(beside, temporaryStem(name));
    return;
  }
  std::filesystem::create_directories(folder_, error);
  if (error) failToCreate(error.value());
  target_ = folder_;
  // Those left beside the folder while it was missing go as well.
  if (ownName) removeEndedTemporaries(beside, temporaryStem(name), TemporaryKind::kFolder);
  removeEndedTemporaries(folder_, kInsideStem, TemporaryKind::kFolder);
  createTemporary(folder_, kInsideStem);
}

AtomicFolder::~AtomicFolder() { discard(); }

void AtomicFolder::createTemporary(const std::filesystem::path& in, const std::string& stem) {
  std::string path;
  const int error = apfel::createTemporary(in, stem, path, [this](const std::string& named) {
    // Listed before it exists, as a temporary file is; created with the permissions any
    // new folder of this user gets, which it keeps when it becomes the folder.
    listed_ = listTemporaryFolder(named.c_str());
    if (mkdir(named.c_str(), 0777) == 0) return 0;
    const int failure = errno;
    unlistTemporaryFolder(listed_);
    listed_ = -1;
    return failure;
  });
  if (error != 0) failToCreate(error);
  temporary_ = path;
}

void AtomicFolder::failToCreate(int error) const {
  throw OutputError("cannot create " + quoteInput(folder_.string()) + ": " + std::strerror(error));
}

void AtomicFolder::fail(const std::filesystem::path& path, int error) const {
  throw OutputError("cannot write " + quoteInput(path.string()) + ": " +
                    (error == EEXIST ? "it exists already" : std::strerror(error)));
}

void AtomicFolder::commit() {
  if (temporary_.empty()) return;
  if (const int error = syncFolder(temporary_)) {
    discard();
    fail(folder_, error);
  }
  if (renamed_) {
    int error = renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
    if (error == EINVAL || error == ENOSYS) {
      // A file system without the no-replace rename: a plain rename, unless the name is
      // taken (it would replace an empty folder).
      struct stat taken {};
      error = lstat(target_.c_str(), &taken) == 0 ? EEXIST : std::rename(temporary_.c_str(), target_.c_str()) == 0 ? 0 : errno;
    }
    if (error == 0) {
      temporary_.clear();
      discard();
      return;
    }
    // A folder made there meanwhile gets the files as an existing one does.
    std::error_code ignored;
    if ((error != EEXIST && error != ENOTEMPTY) || !std::filesystem::is_directory(target_, ignored)) {
      discard();
      fail(folder_, error);
    }
  }
  moveFilesIn();
  discard();
}

void AtomicFolder::moveFilesIn() {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(temporary_, error)) {
    names.push_back(entry.path().filename().string());
  }
  // In the order of their names, as a listing shows them.
  std::sort(names.begin(), names.end());
  int failure = error ? error.value() : linkTemporaryFolderInto(listed_, target_.c_str()) ? 0 : ENAMETOOLONG;
  // Linked, so that an ending signal can take the links away again; on a file system
  // without hard links renamed (from `linked` on), which a signal cannot undo.
  std::size_t moved = 0;
  std::size_t linked = names.size();
  for (; failure == 0 && moved < names.size(); ++moved) {
    const std::string from = (temporary_ / names[moved]).string();
    const std::string to = (target_ / names[moved]).string();
    if (linked == names.size()) {
      if (link(from.c_str(), to.c_str()) == 0) continue;
      if (!withoutHardLinks(errno)) {
        failure = errno;
        break;
      }
      linked = moved;
    }
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
      failure = errno;
      break;
    }
  }
  if (failure == 0) failure = syncFolder(target_);
  if (failure != 0) {
    for (std::size_t i = 0; i < moved; ++i) {
      const std::string to = (target_ / names[i]).string();
      if (i < linked) {
        unlink(to.c_str());
      } else {
        std::rename(to.c_str(), (temporary_ / names[i]).c_str());
      }
    }
  }
  linkTemporaryFolderInto(listed_, nullptr);
  if (failure != 0) {
    discard();
    fail(moved < names.size() ? target_ / names[moved] : folder_, failure);
  }
}

void AtomicFolder::discard() noexcept {
  if (!temporary_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(temporary_, ignored);
  }
  temporary_.clear();
  unlistTemporaryFolder(listed_);
  listed_ = -1;
}

}  // namespace apfel
