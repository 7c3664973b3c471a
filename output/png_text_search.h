// The search for a text chunk of a PNG from anywhere, read as input from a stranger, apart
// from where the file's bytes come from and how a compressed text is inflated: the caller
// reads what the search asks for, hands it over, and inflates a compressed text itself, up
// to the search's limit. What reading costs is bounded by that limit, never by the file.
// The same search runs in the programs (a file, zlib) and in the page (the browser's file
// and its inflater).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace apfel {

// The CRC-32 of PNG chunks (and of zlib), continued from `crc` (0 to start).
uint32_t pngCrc(uint32_t crc, std::span<const uint8_t> bytes);

class PngTextSearch {
 public:
  enum class Step {
    Read,     // bytes are wanted: count() from offset()
    Inflate,  // the text is compressed: inflate compressed() into at most maxBytes()
    Found,    // text() holds the text
    Absent,   // the file ends (IEND) without such a chunk
  };

  // `shownName` is the file's name as messages quote it (see quoteInput). Looks for the
  // first text chunk (tEXt, zTXt or iTXt, before or after the image data) with this
  // keyword.
  PngTextSearch(std::string shownName, std::string keyword, std::size_t maxBytes);

  Step step() const { return step_; }
  std::size_t maxBytes() const { return maxBytes_; }

  // At Step::Read: where the wanted bytes start in the file and how many there are.
  uint64_t offset() const { return offset_; }
  std::size_t count() const { return count_; }
  // The bytes read there: all count() of them, fewer only where the file ends. Throws
  // OutputError when the file is no PNG file or ends within a chunk, when the chunk is
  // damaged (its checksum does not match, an unknown compression, a field not ended) or
  // when its text is longer than maxBytes (the message names the limit). Of the other
  // chunks only the keywords of text chunks are asked for.
  void give(std::string_view bytes);

  // At Step::Inflate: the zlib stream of the text.
  std::string_view compressed() const { return compressed_; }
  // The text inflated from it, at most maxBytes of it: Step::Found.
  void inflated(std::string text);
  // The inflater has passed maxBytes, or the stream does not inflate (a checksum, a
  // stream that ends early): throws OutputError.
  [[noreturn]] void inflatedTooLong() const { tooLong(); }
  [[noreturn]] void notInflating() const { damaged("its compressed text does not inflate"); }

  // At Step::Found.
  const std::string& text() const { return text_; }

 private:
  enum class Phase { Signature, Header, Keyword, Chunk };

  void want(uint64_t offset, std::size_t count);
  void readHeader(std::string_view bytes);
  void readKeyword(std::string_view bytes);
  void readChunk(std::string_view bytes);
  void skipChunk();
  [[noreturn]] void cutShort() const;
  [[noreturn]] void tooLong() const;
  [[noreturn]] void damaged(const char* why) const;

  const std::string name_;
  const std::string keyword_;
  const std::size_t maxBytes_;
  Step step_ = Step::Read;
  Phase phase_ = Phase::Signature;
  uint64_t offset_ = 0;
  std::size_t count_ = 0;
  // The chunk being read: where its data starts, its length and type, its first bytes.
  uint64_t chunkData_ = 0;
  uint32_t length_ = 0;
  std::string type_;
  std::string head_;
  std::string compressed_;
  std::string text_;
};

}  // namespace apfel
