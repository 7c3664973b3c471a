// The text chunks of a PNG from anywhere, read as input from a stranger: what reading
// one may cost is bounded by the caller's limit on the text, never by the file.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace apfel {

// The text of the first text chunk (tEXt, zTXt or iTXt, before or after the image data)
// with this keyword, nullopt when there is none. A compressed text is inflated piece by
// piece and given up as soon as it grows past maxBytes. Throws OutputError when the file
// cannot be read, is no PNG file or ends within a chunk, when the chunk is damaged (its
// checksum does not match, its text does not inflate), or when its text is longer than
// maxBytes (the message names the limit). Of the other chunks only the keywords of text
// chunks are read.
std::optional<std::string> readPngTextChunk(const std::filesystem::path& path, std::string_view keyword,
                                            std::size_t maxBytes);

}  // namespace apfel
