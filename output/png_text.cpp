/*
 * Runs a PngTextSearch over a file: the search names the bytes it wants, FileBytes fetches them,
 * and zlib inflates a compressed text. The loop in readPngTextChunk does what step() asks until
 * the text is found or known to be absent. Each answer, through give or inflated, moves the search
 * to its next step, and every fault leaves the loop as an exception.
 */
#include "output/png_text.h"

#include <zlib.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

#include "output/atomic_file.h"
#include "output/png_text_search.h"
#include "platform/quoted_input.h"

namespace apfel {

namespace {

struct CloseFile {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// The bytes the search asks for, from a file or a pipe; fewer only where the file ends.
class FileBytes {
 public:
  explicit FileBytes(const std::filesystem::path& path) : path_(path) {
    file_.reset(std::fopen(path.c_str(), "rb"));
    if (!file_) failed();
  }

  // Offsets must not fall below position_, because the file is only moved forwards; the search
  // asks in ascending order. The returned view points into buffer_ and holds only until the next
  // call.
  std::string_view at(uint64_t offset, std::size_t count) {
    if (offset > position_ && !skip(offset - position_)) return {};
    buffer_.resize(count);
    const std::size_t read = std::fread(buffer_.data(), 1, count, file_.get());
    if (read < count && std::ferror(file_.get()) != 0) failed();
    position_ = offset + read;
    return std::string_view(buffer_).substr(0, read);
  }

 private:
  [[noreturn]] void failed() const {
    throw OutputError("cannot read " + quoteInput(path_.string()) + ": " + std::strerror(errno));
  }

  // Over the rest of a chunk; a pipe is read through. False where the file ends first.
  bool skip(uint64_t count) {
    // A pipe cannot seek and falls through to the reading loop, as does a count too large for
    // long. Seeking a regular file past its end succeeds, so there the end shows only when the
    // next read comes back short.
    if (count <= static_cast<uint64_t>(std::numeric_limits<long>::max()) &&
        std::fseek(file_.get(), static_cast<long>(count), SEEK_CUR) == 0) {
      position_ += count;
      return true;
    }
    std::array<char, 65536> piece{};
    while (count > 0) {
      const std::size_t part = static_cast<std::size_t>(std::min<uint64_t>(count, piece.size()));
      const std::size_t read = std::fread(piece.data(), 1, part, file_.get());
      position_ += read;
      if (read < part) {
        if (std::ferror(file_.get()) != 0) failed();
        return false;
      }
      count -= part;
    }
    return true;
  }

  // Held by reference for the error messages: the caller's path must outlive this object.
  const std::filesystem::path& path_;
  std::unique_ptr<std::FILE, CloseFile> file_;
  uint64_t position_ = 0;
  std::string buffer_;
};

// The zlib stream inflated into at most the search's maxBytes, a piece at a time.
void inflateFor(PngTextSearch& search) {
  const std::string_view compressed = search.compressed();
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) throw std::bad_alloc();
  std::string text;
  std::array<unsigned char, 16384> piece{};
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  stream.avail_in = static_cast<uInt>(compressed.size());
  int result = Z_OK;
  while (result == Z_OK) {
    stream.next_out = piece.data();
    stream.avail_out = static_cast<uInt>(piece.size());
    result = inflate(&stream, Z_NO_FLUSH);
    text.append(reinterpret_cast<const char*>(piece.data()), piece.size() - stream.avail_out);
    // Tested after every piece, so the text passes the limit by at most 16384 bytes, however much
    // the stream would expand to. The stream is released first because inflatedTooLong throws.
    if (text.size() > search.maxBytes()) {
      inflateEnd(&stream);
      search.inflatedTooLong();
    }
    if (result == Z_BUF_ERROR && stream.avail_in == 0) break;  // the stream ends early
  }
  inflateEnd(&stream);
  // Only Z_STREAM_END means that the whole stream was read and its checksum matched; a stream that
  // ends early leaves the loop with Z_BUF_ERROR and is refused here.
  if (result != Z_STREAM_END) search.notInflating();
  search.inflated(std::move(text));
}

}  // namespace

std::optional<std::string> readPngTextChunk(const std::filesystem::path& path, std::string_view keyword,
                                            std::size_t maxBytes) {
  FileBytes file(path);
  PngTextSearch search(quoteInput(path.string()), std::string(keyword), maxBytes);
  for (;;) {
    switch (search.step()) {
      case PngTextSearch::Step::Read:
        search.give(file.at(search.offset(), search.count()));
        break;
      case PngTextSearch::Step::Inflate:
        inflateFor(search);
        break;
      case PngTextSearch::Step::Found:
        return search.text();
      case PngTextSearch::Step::Absent:
        return std::nullopt;
    }
  }
}

}  // namespace apfel
