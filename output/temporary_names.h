// The names of the temporary files and folders written for a target: whose they are and
// which target they are for, in a length that does not grow with the target's name.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace apfel {

// The start of every temporary name for a target named `name` (no folder): ".NAME.HASH.",
// NAME the first bytes of the name (at most kShownBytes, whole UTF-8 characters), HASH
// the 64-bit FNV-1a hash of the whole name as 16 hexadecimal digits. A temporary file's
// name goes on with the process id of its writer, a dot and 6 letters or digits; at most
// 68 bytes in all, so that any name a folder takes can be written.
inline constexpr std::size_t kShownBytes = 32;
std::string temporaryStem(const std::string& name);

// Creates a temporary of `stem` in `folder` for this process: `create` is given the path
// FOLDER/STEM PID.XXXXXX (6 random letters or digits) and answers 0 or the errno of its
// failure; a name taken already (EEXIST) is tried again with other letters, up to 100
// names. Returns 0 with `path` the one created, or the errno (`path` then empty).
int createTemporary(const std::filesystem::path& folder, const std::string& stem, std::string& path,
                    const std::function<int(const std::string& path)>& create);

// What a temporary of a stem is: a regular file, or a folder holding files.
enum class TemporaryKind { kFile, kFolder };

// Removes from `folder` the temporaries of `kind` named as those of `stem` written by
// processes that no longer exist (kill(pid, 0) fails with ESRCH), left by a process
// killed outright or a power cut: a folder with the files in it, each link in it as the
// link, never what it names. Anything else is left alone (a folder in such a folder, and
// so that folder too), and what cannot be removed too. A folder is looked through once
// per process, so that the thousands of files of a folder of frames are not read again
// for each new one.
void removeEndedTemporaries(const std::filesystem::path& folder, const std::string& stem, TemporaryKind kind);

}  // namespace apfel
