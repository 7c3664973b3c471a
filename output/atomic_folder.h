// New files of a folder that appear there together or not at all: written into a hidden
// temporary folder and put in place only once every one of them is complete.
#pragma once

#include <filesystem>
#include <string>

namespace apfel {

class AtomicFolder {
 public:
  // For a folder that does not exist, creates the temporary folder beside it (and the
  // folders above when missing), named as a temporary file of NAME is (see
  // temporary_names.h), which becomes the folder; for one that exists, the temporary
  // folder ".new.PID.XXXXXX" in it, whose files move into it. Either is created as a new
  // folder of this user is and is removed with its files by an ending signal (see
  // temporary_files.h); those of either kind for the folder whose writers have ended
  // are removed first. Throws OutputError when it cannot be created.
  explicit AtomicFolder(std::filesystem::path folder);
  // Not committed: the temporary folder is removed with its files, the folder left as it
  // was (or not there).
  ~AtomicFolder();
  AtomicFolder(const AtomicFolder&) = delete;
  AtomicFolder& operator=(const AtomicFolder&) = delete;

  const std::filesystem::path& folder() const { return folder_; }
  // Where the files are written, each complete and synced (as AtomicFile writes them).
  const std::filesystem::path& temporaryPath() const { return temporary_; }

  // Puts the files in place: the temporary folder renamed to the folder or, when that
  // exists (also since), each file linked into it without replacing any. Throws
  // OutputError, and then none of the files is there ("cannot write FOLDER/NAME: it
  // exists already" when another file took a name meanwhile).
  void commit();

 private:
  // Creates the temporary folder of `stem` in `in`, listed for the ending signals.
  void createTemporary(const std::filesystem::path& in, const std::string& stem);
  // Each file of the temporary folder into the existing target, all or none.
  void moveFilesIn();
  // Throw OutputError "cannot create FOLDER: <reason>", "cannot write PATH: <reason>".
  [[noreturn]] void failToCreate(int error) const;
  [[noreturn]] void fail(const std::filesystem::path& path, int error) const;
  void discard() noexcept;

  std::filesystem::path folder_;
  std::filesystem::path target_;     // the folder, without separators at its end
  bool renamed_ = false;             // the temporary folder becomes the target
  std::filesystem::path temporary_;  // empty once committed
  int listed_ = -1;                  // its place in the list of temporary folders
};

}  // namespace apfel
