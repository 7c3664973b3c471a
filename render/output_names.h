// Which file an output's name stands for, so that no two outputs of one run write the
// same file: the one renamed there last would replace the other without a word.
#pragma once

#include <filesystem>

namespace apfel {

// Whether the two names stand for one file, compared as files: the same device and inode
// when it exists, otherwise the same path once symbolic links are followed as the system
// follows them (also a link whose file does not exist yet) and the folders resolved as
// far as they exist. A chain of links that loops or cannot be read stands for no file.
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// Whether the movie's name stands for the frames folder itself or for one of the files
// frame-NNNNN.png its frames take.
bool namesAFrameFile(const std::filesystem::path& movie, const std::filesystem::path& folder);

}  // namespace apfel
