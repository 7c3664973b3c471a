/*
 * Tests a movie against three bounds in turn, its length, the pixels of all its frames, then its
 * memory, and throws at the first one it passes. Each message works out a setting that would fit.
 * The memory test and movieMemory share one estimate, so they cannot disagree.
 */
#include "render/movie_bounds.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "output/movie/movie_file.h"
#include "platform/dimensions.h"
#include "render/movie_render.h"

namespace apfel {

namespace {

// Besides the frames: the libraries, the threads' stacks and scratch.
constexpr double kFixedMemory = 64e6;

// Starts from a double so that the whole product is computed in double and a large scale cannot
// overflow an int.
double framePixels(int scale) { return double{kScreenWidth} * kScreenHeight * scale * scale; }

double encoderBytesPerPixel(MovieFormat format) {
  switch (format) {
    case MovieFormat::H264Mp4:
      return kH264BytesPerPixel;
    case MovieFormat::Ffv1Mkv:
      return kFfv1BytesPerPixel;
  }
  return 0.0;
}

// Frames in flight take a byte a pixel. For an H.264 movie at scale 4 on 8 threads: 64 MB fixed,
// 10 slots of 4.9 MB and 2.36 GB for the encoder, about 2.5 GB.
double memoryAt(const RenderOptions& options, int scale) {
  double bytes = kFixedMemory + framePixels(scale) * movieFrameSlots(scale, options.compute.threads);
  if (const std::optional<MovieFormat> format = movieFormatFor(options.moviePath)) {
    bytes += framePixels(scale) * encoderBytesPerPixel(*format);
  }
  return bytes;
}

std::string printed(const char* format, auto... values) {
  std::array<char, 256> text{};
  std::snprintf(text.data(), text.size(), format, values...);
  return text.data();
}

// The frame size a movie file's format can take: the one place for each format's bounds
// on it (now the memory its encoder needs).
void checkFrameSize(const RenderOptions& options) {
  const int scale = options.recipe.scale;
  const double needed = memoryAt(options, scale);
  if (needed <= kMaxMovieMemory) return;
  // The search stops at 1 untested, since scale 1 fits: 64 MB, at most 128 MiB of frames and 147
  // MB of encoder.
  int possible = scale;
  while (possible > 1 && memoryAt(options, possible) > kMaxMovieMemory) --possible;
  const std::string ending = options.moviePath.substr(options.moviePath.rfind('.'));
  throw std::invalid_argument(printed(
      "a %s movie of %d x %d frames needs about %.1f GB of memory, more than the %.0f GB a movie may take: "
      "--scale %d at most",
      ending.c_str(), kScreenWidth * scale, kScreenHeight * scale, needed / 1e9,
      kMaxMovieMemory / 1e9, possible));
}

}  // namespace

double movieMemory(const RenderOptions& options) { return memoryAt(options, options.recipe.scale); }

void checkMovieBounds(const RenderOptions& options, const MovieLength& length, std::size_t frames) {
  if (length.seconds > kMaxMovieSeconds) {
    throw std::invalid_argument(printed(
        "the movie would last %.0f seconds, one a halving of the width: at most %.0f (--seconds sets its length)",
        std::ceil(length.seconds), kMaxMovieSeconds));
  }
  const int scale = options.recipe.scale;
  const long long screens = static_cast<long long>(scale) * scale;
  // Multiplied as doubles, so a huge frame count cannot wrap round and pass.
  if (static_cast<double>(frames) * static_cast<double>(screens) > static_cast<double>(kMaxMovieScreens)) {
    // Rounded down, so the advice stays within the bound: scale 4 gives 432000 / 16 = 27000
    // frames, at 30 a second --seconds 900.
    const long long most = kMaxMovieScreens / screens;
    throw std::invalid_argument(printed(
        "%zu frames of %d x %d pixels are too many: at most %lld at --scale %d (frames x N x N up to %lld at "
        "--scale N), e.g. --seconds %lld at --fps %d",
        frames, kScreenWidth * scale, kScreenHeight * scale, most, scale, kMaxMovieScreens,
        most / options.timing.framesPerSecond, options.timing.framesPerSecond));
  }
  checkFrameSize(options);
}

}  // namespace apfel
