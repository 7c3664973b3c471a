// The names of the temporary files written beside a target: whose they are and which
// target they are for, in a length that does not grow with the target's name.
#pragma once

#include <filesystem>
#include <string>

namespace apfel {

// The start of every temporary name for a target named `name` (no folder): ".NAME.HASH.",
// NAME the first bytes of the name (at most kShownBytes, whole UTF-8 characters), HASH
// the 64-bit FNV-1a hash of the whole name as 16 hexadecimal digits. A temporary file's
// name goes on with the process id of its writer, a dot and 6 letters or digits; at most
// 68 bytes in all, so that any name a folder takes can be written.
inline constexpr std::size_t kShownBytes = 32;
std::string temporaryStem(const std::string& name);

// Removes from `folder` the regular files named as the temporary files of `stem` written
// by processes that no longer exist (kill(pid, 0) fails with ESRCH), left by a process
// killed outright or a power cut. Anything else is left alone, and a file that cannot be
// removed too. A folder is looked through once per process, so that the thousands of
// files of a folder of frames are not read again for each new one.
void removeEndedTemporaries(const std::filesystem::path& folder, const std::string& stem);

}  // namespace apfel
