#include "output/png_text.h"

#include <zlib.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "output/atomic_file.h"
#include "platform/quoted_input.h"

namespace apfel {

namespace {

constexpr std::array<unsigned char, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// The longest keyword a text chunk may have, and the NUL after it.
constexpr std::size_t kKeywordBytes = 80;
// Deflate stores what it cannot compress in blocks of up to 65535 bytes, each with 5
// bytes of its own; the stream adds 6, the chunk the byte of its method. A compressed
// text of maxBytes is never longer.
constexpr std::size_t compressedBound(std::size_t maxBytes) { return maxBytes + (maxBytes / 65535 + 1) * 5 + 6 + 1; }

// What an international text chunk may hold besides its text.
constexpr std::size_t kInternationalHeads = 4096;

struct CloseFile {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

class ChunkReader {
 public:
  ChunkReader(const std::filesystem::path& path, std::size_t maxBytes) : path_(path), maxBytes_(maxBytes) {
    file_.reset(std::fopen(path.c_str(), "rb"));
    if (!file_) throw OutputError("cannot read " + quoteInput(path.string()) + ": " + std::strerror(errno));
  }

  std::optional<std::string> find(std::string_view keyword) {
    std::array<unsigned char, 8> signature{};
    if (!readExactly(signature.data(), signature.size()) || signature != kSignature) {
      throw OutputError(quoteInput(path_.string()) + " is no PNG file");
    }
    for (;;) {
      std::array<unsigned char, 8> header{};
      if (!readExactly(header.data(), header.size())) cutShort();
      const uint32_t length = bigEndian(header.data());
      if (length > 0x7fffffffu) throw OutputError(quoteInput(path_.string()) + " is no intact PNG file");
      const std::string_view type(reinterpret_cast<const char*>(header.data() + 4), 4);
      // Other programs move text chunks behind the image data: the search goes on to the end.
      if (type == "IEND") return std::nullopt;
      if (type == "tEXt" || type == "zTXt" || type == "iTXt") {
        if (std::optional<std::string> text = textOf(type, length, keyword)) return text;
      } else {
        skip(std::size_t{length} + 4);
      }
    }
  }

 private:
  static uint32_t bigEndian(const unsigned char* bytes) {
    return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | uint32_t{bytes[3]};
  }

  bool readExactly(void* into, std::size_t count) { return std::fread(into, 1, count, file_.get()) == count; }

  [[noreturn]] void cutShort() const {
    if (std::ferror(file_.get()) != 0) {
      throw OutputError("cannot read " + quoteInput(path_.string()) + ": " + std::strerror(errno));
    }
    throw OutputError(quoteInput(path_.string()) + " is no intact PNG file: it ends within a chunk");
  }

  [[noreturn]] void tooLong() const {
    throw OutputError("the recipe in " + quoteInput(path_.string()) + " is longer than the " +
                      std::to_string(maxBytes_) + " bytes a recipe may hold");
  }

  // Over the rest of a chunk; a pipe is read through.
  void skip(std::size_t count) {
    if (std::fseek(file_.get(), static_cast<long>(count), SEEK_CUR) == 0) return;
    std::array<char, 65536> buffer{};
    while (count > 0) {
      const std::size_t part = std::min(count, buffer.size());
      if (!readExactly(buffer.data(), part)) cutShort();
      count -= part;
    }
  }

  // The chunk's text when its keyword is the one looked for; otherwise the chunk is
  // skipped and nullopt returned. Only the keyword of another chunk is ever read.
  std::optional<std::string> textOf(std::string_view type, uint32_t length, std::string_view keyword) {
    std::array<char, kKeywordBytes> name{};
    const std::size_t head = std::min<std::size_t>(length, name.size());
    if (!readExactly(name.data(), head)) cutShort();
    const auto* nul = static_cast<const char*>(std::memchr(name.data(), '\0', head));
    if (nul == nullptr || std::string_view(name.data(), static_cast<std::size_t>(nul - name.data())) != keyword) {
      skip(length - head + 4);
      return std::nullopt;
    }
    const std::size_t afterKeyword = static_cast<std::size_t>(nul - name.data()) + 1;
    // An international chunk's language tag and translated keyword come before its text.
    const std::size_t heads = type == "iTXt" ? kInternationalHeads : 0;
    if (length - afterKeyword > compressedBound(maxBytes_) + heads) tooLong();
    std::string data(name.data(), head);
    data.resize(length);
    if (!readExactly(data.data() + head, length - head)) cutShort();
    std::array<unsigned char, 4> crc{};
    if (!readExactly(crc.data(), crc.size())) cutShort();
    uLong sum = crc32(0, reinterpret_cast<const Bytef*>(type.data()), 4);
    sum = crc32(sum, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
    if (sum != bigEndian(crc.data())) damaged("its checksum does not match");
    std::string_view text = std::string_view(data).substr(afterKeyword);
    bool compressed = type == "zTXt";
    if (type == "iTXt") {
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
    if (!compressed) {
      if (text.size() > maxBytes_) tooLong();
      return std::string(text);
    }
    return inflated(text);
  }

  [[noreturn]] void damaged(const char* why) const {
    throw OutputError("the recipe in " + quoteInput(path_.string()) + " is damaged: " + why);
  }

  // The zlib stream inflated into at most maxBytes_ bytes, a piece at a time.
  std::string inflated(std::string_view compressed) {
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
      if (text.size() > maxBytes_) {
        inflateEnd(&stream);
        tooLong();
      }
      if (result == Z_BUF_ERROR && stream.avail_in == 0) break;  // the stream ends early
    }
    inflateEnd(&stream);
    if (result != Z_STREAM_END) damaged("its compressed text does not inflate");
    return text;
  }

  const std::filesystem::path& path_;
  const std::size_t maxBytes_;
  std::unique_ptr<std::FILE, CloseFile> file_;
};

}  // namespace

std::optional<std::string> readPngTextChunk(const std::filesystem::path& path, std::string_view keyword,
                                            std::size_t maxBytes) {
  return ChunkReader(path, maxBytes).find(keyword);
}

}  // namespace apfel
