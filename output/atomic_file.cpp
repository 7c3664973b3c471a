#include "output/atomic_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/quoted_input.h"

namespace apfel {

AtomicFile::AtomicFile(std::filesystem::path target) : target_(std::move(target)), renamed_(target_) {
  std::error_code absent;  // the target need not exist
  const std::filesystem::file_status status = std::filesystem::status(target_, absent);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    stream_ = std::fopen(target_.c_str(), "wb");
    if (stream_ == nullptr) fail(errno);
    return;
  }
  if (std::filesystem::is_symlink(std::filesystem::symlink_status(target_, absent))) {
    std::error_code error;
    renamed_ = std::filesystem::weakly_canonical(target_, error);
    if (error) fail(error.value());
  }
  const std::filesystem::path folder = renamed_.parent_path().empty() ? "." : renamed_.parent_path();
  std::string name = ".";
  name += renamed_.filename().string();
  name += ".XXXXXX";
  temporary_ = (folder / name).string();
  const int fd = mkostemp(temporary_.data(), O_CLOEXEC);
  if (fd < 0) fail(errno);
  // mkostemp creates the file readable by its owner only; a finished picture gets the
  // permissions any new file of this user gets.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  stream_ = fdopen(fd, "wb");
  if (stream_ == nullptr) {
    const int openError = errno;
    close(fd);
    unlink(temporary_.c_str());
    fail(openError);
  }
}

AtomicFile::~AtomicFile() { discard(); }

void AtomicFile::fail(int error) const {
  throw OutputError("cannot write " + quoteInput(target_.string()) + ": " + std::strerror(error));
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
}

bool AtomicFile::commitIfAbsent() {
  flushAndClose();
  if (temporary_.empty()) return false;  // the target existed
  if (renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, renamed_.c_str(), RENAME_NOREPLACE) == 0) {
    temporary_.clear();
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
