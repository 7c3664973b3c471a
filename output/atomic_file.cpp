#include "output/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "output/temporary_files.h"
#include "output/temporary_names.h"

#include "platform/quoted_input.h"

namespace apfel {

bool namesStandardOutput(const std::filesystem::path& path) {
  if (path == kStandardOutput) return true;
  struct stat output {}, named {};
  return fstat(STDOUT_FILENO, &output) == 0 && stat(path.c_str(), &named) == 0 && output.st_dev == named.st_dev &&
         output.st_ino == named.st_ino;
}

AtomicFile::AtomicFile(std::filesystem::path target) : target_(std::move(target)), renamed_(target_) {
  if (namesStandardOutput(target_)) {
    // Written where standard output stands; a copy of the descriptor is closed at the end.
    const int fd = dup(STDOUT_FILENO);
    if (fd < 0) fail(errno);
    stream_ = fdopen(fd, "wb");
    if (stream_ == nullptr) {
      const int error = errno;
      close(fd);
      fail(error);
    }
    return;
  }
  std::error_code absent;  // the target need not exist
  const std::filesystem::file_status status = std::filesystem::status(target_, absent);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    stream_ = std::fopen(target_.c_str(), "wb");
    if (stream_ == nullptr) fail(errno);
    return;
  }
  renamed_ = linkedFile(target_);
  const int fd = createTemporary();
  stream_ = fdopen(fd, "wb");
  if (stream_ == nullptr) {
    const int openError = errno;
    close(fd);
    unlink(temporary_.c_str());
    unlistTemporaryFile(listed_);
    listed_ = -1;
    temporary_.clear();
    fail(openError);
  }
}

AtomicFile::~AtomicFile() { discard(); }

std::filesystem::path AtomicFile::linkedFile(std::filesystem::path path) const {
  // As the system follows links, also one whose file does not exist yet: it is created
  // where the link points.
  for (int links = 0; links < 40; ++links) {
    std::error_code error;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, error))) return path;
    const std::filesystem::path next = std::filesystem::read_symlink(path, error);
    if (error) fail(error.value());
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  fail(ELOOP);
}

int AtomicFile::createTemporary() {
  const std::filesystem::path folder = renamed_.parent_path().empty() ? "." : renamed_.parent_path();
  const std::string stem = temporaryStem(renamed_.filename().string());
  removeEndedTemporaries(folder, stem, TemporaryKind::kFile);
  int fd = -1;
  const int error = apfel::createTemporary(folder, stem, temporary_, [&](const std::string& path) {
    // Listed before it exists, so that no moment passes in which an ending signal would
    // leave it behind.
    listed_ = listTemporaryFile(path.c_str());
    // Created with the permissions any new file of this user gets: the umask applies
    // without being read, so it is never changed under another thread's feet.
    fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return 0;
    const int failure = errno;
    unlistTemporaryFile(listed_);
    listed_ = -1;
    return failure;
  });
  if (error != 0) fail(error);
  return fd;
}

void AtomicFile::keepOwnerAndMode(int fd) const {
  struct stat replaced {};
  if (stat(renamed_.c_str(), &replaced) != 0 || !S_ISREG(replaced.st_mode)) return;  // a new file
  mode_t mode = replaced.st_mode & 0777;
  // The owner only the superuser may give; the group the owner may, if a member of it.
  if (fchown(fd, replaced.st_uid, replaced.st_gid) != 0 && fchown(fd, static_cast<uid_t>(-1), replaced.st_gid) != 0) {
    // Another group than the old file's must not get what that group had: it gets what
    // everyone else has.
    mode = (mode & 0707) | ((mode & 07) << 3);
  }
  fchmod(fd, mode);
}

void AtomicFile::fail(int error) const {
  const std::string name = target_ == kStandardOutput ? "standard output" : quoteInput(target_.string());
  throw OutputError("cannot write " + name + ": " + std::strerror(error));
}

void AtomicFile::discard() noexcept {
  if (stream_ != nullptr) std::fclose(stream_);
  stream_ = nullptr;
  if (!temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
  unlistTemporaryFile(listed_);
  listed_ = -1;
}

void AtomicFile::flushAndClose() {
  if (stream_ == nullptr) fail(EBADF);
  // A write that failed earlier leaves the error flag; errno may since have changed.
  int error = std::ferror(stream_) != 0 ? (errno != 0 ? errno : EIO) : 0;
  if (error == 0 && std::fflush(stream_) != 0) error = errno;
  // Only now, when nothing more is written: a read-only mode would keep a writer that
  // opens the temporary file by its name from reopening it.
  if (error == 0 && !temporary_.empty()) keepOwnerAndMode(fileno(stream_));
  // A device or a pipe written directly has nothing to sync.
  if (error == 0 && !temporary_.empty() && fsync(fileno(stream_)) != 0) error = errno;
  const bool closed = std::fclose(stream_) == 0;
  stream_ = nullptr;
  if (error == 0 && !closed) error = errno;
  if (error != 0) {
    discard();
    fail(error);
  }
}

void AtomicFile::commit() {
  flushAndClose();
  if (temporary_.empty()) return;  // written directly
  if (std::rename(temporary_.c_str(), renamed_.c_str()) != 0) {
    const int error = errno;
    discard();
    fail(error);
  }
  temporary_.clear();
  unlistTemporaryFile(listed_);
  listed_ = -1;
}

bool AtomicFile::commitIfAbsent() {
  flushAndClose();
  if (temporary_.empty()) return false;  // the target existed
  if (renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, renamed_.c_str(), RENAME_NOREPLACE) == 0) {
    temporary_.clear();
    unlistTemporaryFile(listed_);
    listed_ = -1;
    return true;
  }
  int error = errno;
  if (error == EINVAL || error == ENOSYS) {
    // A file system without the no-replace rename: a hard link fails as well on an
    // existing name.
    error = link(temporary_.c_str(), renamed_.c_str()) == 0 ? 0 : errno;
  }
  discard();
  if (error == EEXIST) return false;
  if (error != 0) fail(error);
  return true;
}

void prepareFolder(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) throw OutputError("cannot create the folder " + quoteInput(folder.string()) + ": " + error.message());
  // A file that is never committed: created and removed again, or an OutputError.
  AtomicFile probe(folder / "probe");
}

}  // namespace apfel
