// A movie written frame by frame from frames of palette indices (width x height, row by
// row, indices 0..15 of kPalette in platform/palette.h, 8-bit channels via levelTo8Bit):
//   .mp4: H.264 in yuv420p, BT.709 limited range, tagged so; plays in every browser and
//         player. Width and height even. Each pixel is a 2 x 2 block of the encoded
//         frame, so that the halved chroma keeps every pixel's own colour.
//   .mkv: FFV1, lossless RGB: every decoded frame has the palette's exact colours.
// Like every export of the programs the movie appears at its path complete or not at all
// (see AtomicFile), also when an ending signal stops the program.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace apfel {

enum class MovieFormat { H264Mp4, Ffv1Mkv };

// The format a file name's ending (".mp4", ".mkv", in any case) names; nullopt for any
// other.
std::optional<MovieFormat> movieFormatFor(const std::filesystem::path& path);

// The size of the frames a movie of width x height pixels is encoded in: twice the width
// and height for .mp4, the same for .mkv.
struct MovieFrameSize {
  int width, height;
};
MovieFrameSize movieFrameSize(MovieFormat format, int width, int height);

// Why frames of width x height pixels at framesPerSecond cannot go into a movie of the
// format, in words that say what can (an .mp4 only holds what an H.264 level holds);
// nullopt when they can. Width, height and rate are positive.
std::optional<std::string> movieFramesFault(MovieFormat format, int width, int height, int framesPerSecond);

class MovieFile {
 public:
  // Opens the encoder and a temporary file beside the target. Throws OutputError when the
  // ending names no movie, the path names standard output or anything but a regular file
  // (a movie's header is written last), an .mp4 has an odd width or height or frames no
  // H.264 level holds (see movieFramesFault), the encoder is missing, or the file cannot be created. Width, height and frames per
  // second are positive.
  MovieFile(const std::filesystem::path& path, int width, int height, int framesPerSecond);
  // Without commit: the temporary file is removed, the target left as it was.
  ~MovieFile();
  MovieFile(const MovieFile&) = delete;
  MovieFile& operator=(const MovieFile&) = delete;

  // The next frame, width x height indices; each frame lasts 1 / framesPerSecond. The
  // frame is converted and encoded before this returns, by the encoder's threads of its
  // own (it may keep some frames before it writes them). Called from one thread at a time.
  // Throws OutputError.
  void writeFrame(std::span<const uint8_t> indices);
  // Encodes the frames still held, completes the file and renames it over the target.
  // Throws OutputError (nothing left behind).
  void commit();

 private:
  struct Writer;
  std::unique_ptr<Writer> writer_;
};

}  // namespace apfel
