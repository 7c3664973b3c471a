#include "output/png_text_search.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "output/atomic_file.h"

namespace apfel {

namespace {

constexpr std::array<unsigned char, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// A chunk's length and type before its data, its checksum after it.
constexpr std::size_t kChunkHeader = 8;
constexpr std::size_t kChunkCrc = 4;
// The longest keyword a text chunk may have, and the NUL after it.
constexpr std::size_t kKeywordBytes = 80;
// Deflate stores what it cannot compress in blocks of up to 65535 bytes, each with 5
// bytes of its own; the stream adds 6, the chunk the byte of its method. A compressed
// text of maxBytes is never longer.
constexpr std::size_t compressedBound(std::size_t maxBytes) { return maxBytes + (maxBytes / 65535 + 1) * 5 + 6 + 1; }
// What an international text chunk may hold besides its text.
constexpr std::size_t kInternationalHeads = 4096;

constexpr std::array<uint32_t, 256> crcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < table.size(); ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1u) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = crcTable();

uint32_t bigEndian(std::string_view bytes) {
  const auto byte = [&](std::size_t i) { return uint32_t{static_cast<unsigned char>(bytes[i])}; };
  return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}

std::span<const uint8_t> bytesOf(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace

uint32_t pngCrc(uint32_t crc, std::span<const uint8_t> bytes) {
  uint32_t c = crc ^ 0xffffffffu;
  for (const uint8_t byte : bytes) c = kCrcTable[(c ^ byte) & 0xffu] ^ (c >> 8);
  return c ^ 0xffffffffu;
}

PngTextSearch::PngTextSearch(std::string shownName, std::string keyword, std::size_t maxBytes)
    : name_(std::move(shownName)), keyword_(std::move(keyword)), maxBytes_(maxBytes) {
  want(0, kSignature.size());
}

void PngTextSearch::want(uint64_t offset, std::size_t count) {
  step_ = Step::Read;
  offset_ = offset;
  count_ = count;
}

void PngTextSearch::give(std::string_view bytes) {
  if (step_ != Step::Read) throw std::logic_error("bytes given to a PNG search that wants none");
  const bool complete = bytes.size() >= count_;
  bytes = bytes.substr(0, count_);
  switch (phase_) {
    case Phase::Signature:
      if (!complete || std::memcmp(bytes.data(), kSignature.data(), kSignature.size()) != 0) {
        throw OutputError(name_ + " is no PNG file");
      }
      phase_ = Phase::Header;
      want(kSignature.size(), kChunkHeader);
      return;
    case Phase::Header:
      if (!complete) cutShort();
      readHeader(bytes);
      return;
    case Phase::Keyword:
      if (!complete) cutShort();
      readKeyword(bytes);
      return;
    case Phase::Chunk:
      if (!complete) cutShort();
      readChunk(bytes);
      return;
  }
}

void PngTextSearch::readHeader(std::string_view bytes) {
  length_ = bigEndian(bytes);
  if (length_ > 0x7fffffffu) throw OutputError(name_ + " is no intact PNG file");
  type_.assign(bytes.substr(4, 4));
  chunkData_ = offset_ + kChunkHeader;
  // Other programs move text chunks behind the image data: the search goes on to the end.
  if (type_ == "IEND") {
    step_ = Step::Absent;
  } else if (type_ == "tEXt" || type_ == "zTXt" || type_ == "iTXt") {
    phase_ = Phase::Keyword;
    want(chunkData_, std::min<std::size_t>(length_, kKeywordBytes));
  } else {
    skipChunk();
  }
}

void PngTextSearch::skipChunk() {
  phase_ = Phase::Header;
  want(chunkData_ + length_ + kChunkCrc, kChunkHeader);
}

// Only the keyword of another chunk is ever read.
void PngTextSearch::readKeyword(std::string_view bytes) {
  const std::size_t nul = bytes.find('\0');
  if (nul == std::string_view::npos || bytes.substr(0, nul) != keyword_) {
    skipChunk();
    return;
  }
  // An international chunk's language tag and translated keyword come before its text.
  const std::size_t heads = type_ == "iTXt" ? kInternationalHeads : 0;
  if (length_ - (nul + 1) > compressedBound(maxBytes_) + heads) tooLong();
  head_.assign(bytes);
  phase_ = Phase::Chunk;
  want(chunkData_ + head_.size(), length_ - head_.size() + kChunkCrc);
}

void PngTextSearch::readChunk(std::string_view bytes) {
  const std::string_view rest = bytes.substr(0, bytes.size() - kChunkCrc);
  uint32_t sum = pngCrc(0, bytesOf(type_));
  sum = pngCrc(sum, bytesOf(head_));
  sum = pngCrc(sum, bytesOf(rest));
  if (sum != bigEndian(bytes.substr(rest.size()))) damaged("its checksum does not match");
  std::string data = head_;
  data += rest;
  std::string_view text = std::string_view(data).substr(data.find('\0') + 1);
  bool compressed = type_ == "zTXt";
  if (type_ == "iTXt") {
    // Compression flag and method, then the language tag and the translated keyword,
    // each ended by a NUL.
    if (text.size() < 2 || static_cast<unsigned char>(text[0]) > 1) damaged("an unknown compression");
    compressed = text[0] == 1;
    if (compressed && text[1] != 0) damaged("an unknown compression");
    text.remove_prefix(2);
    for (int field = 0; field < 2; ++field) {
      const std::size_t end = text.find('\0');
      if (end == std::string_view::npos) damaged("its language tag or translated keyword is not ended");
      text.remove_prefix(end + 1);
    }
  } else if (compressed) {
    if (text.empty() || text[0] != 0) damaged("an unknown compression");
    text.remove_prefix(1);
  }
  if (compressed) {
    compressed_.assign(text);
    step_ = Step::Inflate;
    return;
  }
  if (text.size() > maxBytes_) tooLong();
  text_.assign(text);
  step_ = Step::Found;
}

void PngTextSearch::inflated(std::string text) {
  if (step_ != Step::Inflate) throw std::logic_error("an inflated text where none was compressed");
  if (text.size() > maxBytes_) tooLong();
  text_ = std::move(text);
  compressed_.clear();
  step_ = Step::Found;
}

void PngTextSearch::cutShort() const {
  throw OutputError(name_ + " is no intact PNG file: it ends within a chunk");
}

void PngTextSearch::tooLong() const {
  throw OutputError("the recipe in " + name_ + " is longer than the " + std::to_string(maxBytes_) +
                    " bytes a recipe may hold");
}

void PngTextSearch::damaged(const char* why) const {
  throw OutputError("the recipe in " + name_ + " is damaged: " + why);
}

}  // namespace apfel
