#include "output/atomic_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace apfel {

AtomicFile::AtomicFile(std::filesystem::path target) : target_(std::move(target)) {
  const std::filesystem::path folder = target_.parent_path().empty() ? "." : target_.parent_path();
  temporary_ = (folder / ("." + target_.filename().string() + ".XXXXXX")).string();
  const int fd = mkostemp(temporary_.data(), O_CLOEXEC);
  if (fd < 0) fail(errno);
  // mkostemp creates the file readable by its owner only; a finished picture gets the
  // permissions any new file of this user gets.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  stream_ = fdopen(fd, "wb");
  if (stream_ == nullptr) {
    const int error = errno;
    close(fd);
    unlink(temporary_.c_str());
    fail(error);
  }
}

AtomicFile::~AtomicFile() { discard(); }

void AtomicFile::fail(int error) const {
  throw OutputError("cannot write " + target_.string() + ": " + std::strerror(error));
}

void AtomicFile::discard() noexcept {
  if (stream_ != nullptr) std::fclose(stream_);
  stream_ = nullptr;
  if (!temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
}

void AtomicFile::flushAndClose() {
  if (stream_ == nullptr) fail(EBADF);
  // A write that failed earlier leaves the error flag; errno may since have changed.
  int error = std::ferror(stream_) != 0 ? (errno != 0 ? errno : EIO) : 0;
  if (error == 0 && std::fflush(stream_) != 0) error = errno;
  if (error == 0 && fsync(fileno(stream_)) != 0) error = errno;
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
  if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
    const int error = errno;
    discard();
    fail(error);
  }
  temporary_.clear();
}

bool AtomicFile::commitIfAbsent() {
  flushAndClose();
  if (renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) == 0) {
    temporary_.clear();
    return true;
  }
  int error = errno;
  if (error == EINVAL || error == ENOSYS) {
    // A file system without the no-replace rename: a hard link fails as well on an
    // existing name.
    error = link(temporary_.c_str(), target_.c_str()) == 0 ? 0 : errno;
  }
  discard();
  if (error == EEXIST) return false;
  if (error != 0) fail(error);
  return true;
}

}  // namespace apfel
