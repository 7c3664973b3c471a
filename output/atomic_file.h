// A file that appears complete or not at all: written into a temporary file beside the
// target and renamed over it only once everything is written and flushed to the disk.
#pragma once

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace apfel {

// A file could not be written; the message names the file and the reason.
class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The file name that stands for standard output.
inline constexpr char kStandardOutput[] = "-";

// Whether the path is "-" or names the file that standard output is (/dev/stdout, or
// the file it was redirected to).
bool namesStandardOutput(const std::filesystem::path& path);

class AtomicFile {
 public:
  // Creates the temporary file in the folder of the target (of the file a symbolic link
  // names, also when that does not exist yet), named as temporary_names.h says, after
  // removing those of the same target whose writers have ended; an ending signal removes
  // it (see temporary_files.h). A target that names standard output is written to it
  // directly. A target that exists and is no regular file (a device, a pipe)
  // cannot be replaced and is written directly. Throws OutputError when the file cannot
  // be created.
  explicit AtomicFile(std::filesystem::path target);
  // Not committed: the temporary file is closed and removed, the target left as it was.
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Where the contents go; valid until commit.
  std::FILE* stream() { return stream_; }
  const std::filesystem::path& target() const { return target_; }
  // The temporary file, for a writer that opens it by its name (what it writes there is
  // synced and renamed by commit like what goes to the stream); empty when the target is
  // written directly.
  const std::string& temporaryPath() const { return temporary_; }

  // Flushes and closes the temporary file and renames it over the target. A file that is
  // replaced passes on its permission bits and, where the process may give them, its
  // owner and group (another group gets the permissions of others); a new one has those
  // of any new file of the user (0666 less the umask). Throws
  // OutputError (the temporary file removed) when any of it fails, also for a write
  // to the stream that failed before.
  void commit();
  // As commit, but never replaces a file: returns false, the temporary file removed,
  // when the target exists already.
  bool commitIfAbsent();

  // Throws OutputError "cannot write TARGET: <reason of errno>".
  [[noreturn]] void fail(int error) const;

 private:
  // The file a chain of symbolic links ends in; throws OutputError for a loop.
  std::filesystem::path linkedFile(std::filesystem::path path) const;
  // Creates and opens the temporary file beside renamed_, listed for the ending signals.
  int createTemporary();
  // Gives the temporary file (open as fd) the owner, group and mode of the file it replaces.
  void keepOwnerAndMode(int fd) const;
  void flushAndClose();
  void discard() noexcept;

  std::filesystem::path target_;
  std::filesystem::path renamed_;  // what the temporary file becomes: target_, links resolved
  std::string temporary_;  // empty when there is none
  int listed_ = -1;        // its place in the list of temporary files
  std::FILE* stream_ = nullptr;
};

// Creates the folder (and those above it) when it is missing and makes sure a file can be
// created in it. Throws OutputError when not.
void prepareFolder(const std::filesystem::path& folder);

}  // namespace apfel
