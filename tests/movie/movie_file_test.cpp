// Movies written by MovieFile and read back with FFmpeg's decoders: the lossless movie
// gives back the palette's exact colours, the H.264 movie declares what players need, and
// a movie that is not committed or cannot be written leaves nothing behind.
#include "output/movie/movie_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "output/atomic_file.h"
#include "output/movie/h264_levels.h"
#include "platform/palette.h"
#include "tests/support/file_contents.h"
#include "tests/support/movie_reading.h"
#include "tests/support/temp_folder.h"

namespace apfel {
namespace {

namespace fs = std::filesystem;
using testing::DecodedMovie;
using testing::TempFolder;

// Frame t of a pattern that moves by three columns a frame and holds all 16 colours in
// every frame at least 16 pixels large.
std::vector<uint8_t> patternFrame(int width, int height, int t) {
  std::vector<uint8_t> indices;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) indices.push_back(static_cast<uint8_t>((x + 2 * y + 3 * t) % 16));
  }
  return indices;
}

// Frames that barely compress: an index per pixel from a linear congruential sequence,
// which goes on from frame to frame.
std::vector<uint8_t> noiseFrame(int width, int height, uint32_t& state) {
  std::vector<uint8_t> indices(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (uint8_t& index : indices) index = static_cast<uint8_t>((state = state * 1664525u + 1013904223u) >> 28);
  return indices;
}

// The palette colour as 0xRRGGBB.
uint32_t paletteRgb(uint8_t index) {
  const PaletteLevels& c = kPalette[index];
  return uint32_t{levelTo8Bit(c.red)} << 16 | uint32_t{levelTo8Bit(c.green)} << 8 | levelTo8Bit(c.blue);
}

std::string contents(const fs::path& path) { return testing::fileContents(path); }

void writeText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

bool sameRational(AVRational a, AVRational b) { return av_cmp_q(a, b) == 0; }

// The types of an .mp4 file's top-level boxes, in order.
std::vector<std::string> topBoxes(const std::string& file) {
  std::vector<std::string> types;
  const auto byte = [&](std::size_t at) { return static_cast<uint64_t>(static_cast<unsigned char>(file[at])); };
  for (std::size_t at = 0; at + 8 <= file.size();) {
    uint64_t size = byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
    if (size == 1 && at + 16 <= file.size()) {
      size = 0;
      for (std::size_t i = 8; i < 16; ++i) size = size << 8 | byte(at + i);
    }
    types.push_back(file.substr(at + 4, 4));
    if (size < 8) break;
    at += size;
  }
  return types;
}

struct MovieCase {
  int width, height, framesPerSecond, frames;
};

// The pattern's frames as a movie, committed.
void writePatternMovie(const fs::path& path, const MovieCase& m) {
  MovieFile movie(path, m.width, m.height, m.framesPerSecond);
  for (int t = 0; t < m.frames; ++t) movie.writeFrame(patternFrame(m.width, m.height, t));
  movie.commit();
}

void PrintTo(const MovieCase& m, std::ostream* out) {
  *out << m.width << " x " << m.height << ", " << m.frames << " frames at " << m.framesPerSecond;
}

class LosslessMovie : public ::testing::TestWithParam<MovieCase> {};

TEST_P(LosslessMovie, DecodesToThePaletteColoursFrameByFrame) {
  const MovieCase m = GetParam();
  const TempFolder folder("apfel-movie");
  ASSERT_FALSE(folder.path().empty());
  const fs::path path = folder.path() / "zoom.mkv";
  writePatternMovie(path, m);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"zoom.mkv"});
  const DecodedMovie movie = testing::decodeMovie(path);
  ASSERT_EQ(movie.error, "");
  EXPECT_EQ(movie.codec, AV_CODEC_ID_FFV1);
  EXPECT_EQ(movie.width, m.width);
  EXPECT_EQ(movie.height, m.height);
  EXPECT_TRUE(sameRational(movie.frameRate, AVRational{m.framesPerSecond, 1}));
  EXPECT_TRUE(sameRational(movie.duration, AVRational{m.frames, m.framesPerSecond}))
      << movie.duration.num << "/" << movie.duration.den;
  ASSERT_EQ(movie.rgbFrames.size(), static_cast<std::size_t>(m.frames)) << "decoded as " << movie.pixelFormat;
  for (int t = 0; t < m.frames; ++t) {
    const std::vector<uint8_t> indices = patternFrame(m.width, m.height, t);
    const std::vector<uint32_t>& decoded = movie.rgbFrames[static_cast<std::size_t>(t)];
    ASSERT_EQ(decoded.size(), indices.size());
    for (std::size_t i = 0; i < indices.size(); ++i) {
      ASSERT_EQ(decoded[i], paletteRgb(indices[i])) << "frame " << t << ", pixel " << i % static_cast<std::size_t>(m.width)
                                                    << ", " << i / static_cast<std::size_t>(m.width);
    }
  }
}

std::string caseName(const ::testing::TestParamInfo<MovieCase>& info) {
  const MovieCase& m = info.param;
  return std::to_string(m.width) + "x" + std::to_string(m.height) + "_" + std::to_string(m.frames) + "at" +
         std::to_string(m.framesPerSecond);
}

// The smallest frame, odd sizes, frames of one slice (under 16 pixels), of 4 and of 24,
// and more frames than one group of frames holds (a key frame every 12). Rates that are
// whole milliseconds a frame: the container counts time in them.
INSTANTIATE_TEST_SUITE_P(Sizes, LosslessMovie,
                         ::testing::Values(MovieCase{2, 2, 10, 3}, MovieCase{3, 15, 25, 2}, MovieCase{33, 17, 25, 15},
                                           MovieCase{160, 120, 50, 3}, MovieCase{320, 240, 25, 2}),
                         caseName);

class H264Movie : public ::testing::TestWithParam<MovieCase> {};

TEST_P(H264Movie, DeclaresWhatPlayersNeed) {
  const MovieCase m = GetParam();
  const TempFolder folder("apfel-movie");
  ASSERT_FALSE(folder.path().empty());
  const fs::path path = folder.path() / "zoom.mp4";
  writePatternMovie(path, m);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"zoom.mp4"});
  const DecodedMovie movie = testing::decodeMovie(path);
  ASSERT_EQ(movie.error, "");
  EXPECT_EQ(movie.codec, AV_CODEC_ID_H264);
  EXPECT_EQ(movie.pixelFormat, "yuv420p");
  // Each pixel a 2 x 2 block, so that the halved chroma is still every pixel's own.
  EXPECT_EQ(movie.width, 2 * m.width);
  EXPECT_EQ(movie.height, 2 * m.height);
  EXPECT_EQ(movie.colorspace, AVCOL_SPC_BT709);
  EXPECT_EQ(movie.colorRange, AVCOL_RANGE_MPEG);
  EXPECT_EQ(movie.packets, m.frames);
  EXPECT_EQ(movie.decodedFrames, m.frames);
  EXPECT_TRUE(sameRational(movie.frameRate, AVRational{m.framesPerSecond, 1}));
  EXPECT_TRUE(sameRational(movie.duration, AVRational{m.frames, m.framesPerSecond}))
      << movie.duration.num << "/" << movie.duration.den;
  // The index before the frames, so that a browser plays it while loading.
  const std::vector<std::string> boxes = topBoxes(contents(path));
  const auto at = [&](const char* type) { return std::find(boxes.begin(), boxes.end(), type) - boxes.begin(); };
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.front(), "ftyp");
  EXPECT_LT(at("moov"), at("mdat")) << ::testing::PrintToString(boxes);
  EXPECT_NE(at("mdat"), static_cast<std::ptrdiff_t>(boxes.size()));
}

// The bits of the frames, in the order of the file, through the coded picture buffer of
// the level: filled at its rate up to its size (from the 90 % the encoder starts at),
// emptied by a whole frame at each frame's time. Returns the frame that finds too few bits
// in it (-1: none), and the busiest second of frames.
struct BufferRun {
  int underflowAt = -1;
  int64_t busiestSecondBits = 0;
};
BufferRun runBuffer(const std::vector<int>& packetBytes, int framesPerSecond, const H264Level& level) {
  BufferRun run;
  int64_t fill = level.maxBufferBits / 10 * 9, second = 0;
  for (std::size_t i = 0; i < packetBytes.size(); ++i) {
    const int64_t bits = int64_t{packetBytes[i]} * 8;
    if (bits > fill && run.underflowAt < 0) run.underflowAt = static_cast<int>(i);
    fill = std::min(level.maxBufferBits, fill - bits + level.maxBitsPerSecond / framesPerSecond);
    second += bits;
    if (i >= static_cast<std::size_t>(framesPerSecond)) second -= int64_t{packetBytes[i - static_cast<std::size_t>(framesPerSecond)]} * 8;
    run.busiestSecondBits = std::max(run.busiestSecondBits, second);
  }
  return run;
}

// The level the stream claims holds its frames and their rate, and the frames fit in its
// rate and buffer.
void expectFitsItsLevel(const fs::path& path, int framesPerSecond) {
  const DecodedMovie movie = testing::decodeMovie(path);
  ASSERT_EQ(movie.error, "");
  const std::optional<H264Level> level = h264Level(movie.level);
  ASSERT_TRUE(level) << "level_idc " << movie.level;
  const int64_t frame = h264FrameMacroblocks(movie.width, movie.height);
  EXPECT_LE(frame, level->maxFrameMacroblocks) << "level_idc " << movie.level;
  EXPECT_LE(frame * framesPerSecond, level->maxMacroblocksPerSecond) << "level_idc " << movie.level;
  const BufferRun run = runBuffer(movie.packetBytes, framesPerSecond, *level);
  EXPECT_EQ(run.underflowAt, -1) << "level_idc " << movie.level;
  // What the buffer lets through in a second: its rate, and its size besides.
  EXPECT_LE(run.busiestSecondBits, level->maxBitsPerSecond + level->maxBufferBits)
      << "level_idc " << movie.level << ", " << run.busiestSecondBits << " bits in a second";
}

TEST_P(H264Movie, FitsTheLevelItClaims) {
  const MovieCase m = GetParam();
  const TempFolder folder("apfel-movie");
  ASSERT_FALSE(folder.path().empty());
  const fs::path path = folder.path() / "zoom.mp4";
  writePatternMovie(path, m);
  expectFitsItsLevel(path, m.framesPerSecond);
}

// Frames of noise claim the level of their size and rate, whose rate quality 18 alone
// would pass many times over: the encoder keeps to the level's rate instead.
TEST(H264Movie, NoiseKeepsToTheRateOfItsLevel) {
  const TempFolder folder("apfel-movie");
  ASSERT_FALSE(folder.path().empty());
  for (const MovieCase& m : {MovieCase{96, 64, 25, 50}, MovieCase{640, 480, 30, 45}}) {
    SCOPED_TRACE(::testing::PrintToString(m));
    const fs::path path = folder.path() / "noise.mp4";
    {
      MovieFile movie(path, m.width, m.height, m.framesPerSecond);
      uint32_t state = 7;
      for (int t = 0; t < m.frames; ++t) movie.writeFrame(noiseFrame(m.width, m.height, state));
      movie.commit();
    }
    expectFitsItsLevel(path, m.framesPerSecond);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, H264Movie,
                         ::testing::Values(MovieCase{96, 64, 25, 7}, MovieCase{2, 2, 1, 3}, MovieCase{640, 480, 30, 40}),
                         caseName);

// A pattern of one-pixel stripes in all 16 colours that move three pixels a frame, the
// hardest case for halved chroma (undoubled frames decode to 11 dB): decoded by
// FFmpeg's decoder near the exact colours. The encoder is bit-exact, so the figure is the
// same on every run; a real zoom reaches 35 dB (see the render tool's tests).
TEST(H264Colours, DecodeNearTheExactColours) {
  const MovieCase m{320, 240, 30, 12};
  const TempFolder folder("apfel-movie");
  ASSERT_FALSE(folder.path().empty());
  const fs::path path = folder.path() / "zoom.mp4";
  writePatternMovie(path, m);
  const DecodedMovie movie = testing::decodeMovie(path, true);
  ASSERT_EQ(movie.error, "");
  ASSERT_EQ(movie.rgbFrames.size(), static_cast<std::size_t>(m.frames));
  std::vector<std::vector<uint32_t>> exact;
  for (int t = 0; t < m.frames; ++t) {
    exact.emplace_back();
    for (const uint8_t index : patternFrame(m.width, m.height, t)) exact.back().push_back(paletteRgb(index));
  }
  EXPECT_GE(testing::decodedPsnr(movie, exact, m.width, m.height), 30.0);
}

TEST(MovieFormat, ByTheEnding) {
  const struct {
    const char* path;
    std::optional<MovieFormat> format;
  } cases[] = {
      {"zoom.mp4", MovieFormat::H264Mp4}, {"a/b.c/zoom.MKV", MovieFormat::Ffv1Mkv}, {"zoom.Mp4", MovieFormat::H264Mp4},
      {"zoom.mkv.part", std::nullopt},    {"mp4", std::nullopt},                    {".mkv", std::nullopt},
      {"zoom.", std::nullopt},            {"zoom.avi", std::nullopt},               {"zoom.mp", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(movieFormatFor(c.path), c.format) << c.path;
}

// Refused before anything is encoded; the folder stays as it was, an older movie in it too.
TEST(MovieFile, RefusesWhatCannotHoldAMovie) {
  const TempFolder folder("apfel-movie");
  ASSERT_FALSE(folder.path().empty());
  const fs::path old = folder.path() / "old.mkv";
  writeText(old, "old movie");
  writeText(folder.path() / "plain", "a file, not a folder");
  ASSERT_EQ(mkfifo((folder.path() / "pipe.mkv").c_str(), 0600), 0);
  const std::vector<std::string> before = folder.names();
  const struct {
    fs::path path;
    int width, height;
  } cases[] = {
      {folder.path() / "zoom.avi", 64, 48},        // no movie's ending
      {"-", 64, 48},                               // standard output cannot seek back to the header
      {folder.path() / "pipe.mkv", 64, 48},        // neither can a pipe (nor is it opened and waited on)
      {folder.path() / "odd.mp4", 33, 48},         // yuv420p halves the chroma's width
      {folder.path() / "odd.mp4", 64, 17},         // and height
      {folder.path() / "thin.mkv", 1, 48},         // FFV1 decodes a line of pixels wrong
      {folder.path() / "flat.mkv", 64, 1},
      {folder.path() / "plain" / "zoom.mkv", 64, 48},  // the folder is a file
      {folder.path() / "missing" / "zoom.mp4", 64, 48},
      {folder.path() / "huge.mp4", 3840, 2880},    // doubled, more macroblocks a frame than any H.264 level holds
  };
  for (const auto& c : cases) {
    EXPECT_THROW(MovieFile(c.path, c.width, c.height, 30), OutputError) << c.path;
    EXPECT_EQ(folder.names(), before) << c.path;
  }
  EXPECT_EQ(contents(old), "old movie");
}

// A folder without the right to write in it, tried by a process without root's right to
// write anyway.
TEST(MovieFile, UnwritableFolderLeavesTheOldMovie) {
  const TempFolder folder("apfel-movie");
  ASSERT_FALSE(folder.path().empty());
  const fs::path target = folder.path() / "zoom.mkv";
  writeText(target, "old movie");
  ASSERT_EQ(chmod(folder.path().c_str(), 0555), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    constexpr uid_t kNobody = 65534;
    if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(3);
    try {
      MovieFile movie(target, 64, 48, 30);
    } catch (const OutputError&) {
      _exit(0);
    }
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  chmod(folder.path().c_str(), 0700);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "root cannot give up its rights here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "no OutputError";
  EXPECT_EQ(folder.names(), std::vector<std::string>{"zoom.mkv"});
  EXPECT_EQ(contents(target), "old movie");
}

class MovieFormats : public ::testing::TestWithParam<const char*> {};

// A disk that fills up while the movie is written, as a limit on the size of files does
// it: OutputError, and nothing but the old movie is left.
TEST_P(MovieFormats, FailedWriteLeavesTheOldMovie) {
  const TempFolder folder("apfel-movie");
  ASSERT_FALSE(folder.path().empty());
  const fs::path target = folder.path() / (std::string("zoom.") + GetParam());
  writeText(target, "old movie");
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // The write fails with EFBIG instead of ending the process.
  const sighandler_t oldHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit limited = saved;
  limited.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  std::string message;
  try {
    MovieFile movie(target, 320, 240, 30);
    uint32_t state = 1;
    for (int t = 0; t < 8; ++t) movie.writeFrame(noiseFrame(320, 240, state));
    movie.commit();
  } catch (const OutputError& error) {
    message = error.what();
  }
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);
  EXPECT_NE(message.find("File too large"), std::string::npos) << message;
  EXPECT_EQ(folder.names(), std::vector<std::string>{target.filename().string()});
  EXPECT_EQ(contents(target), "old movie");
}

// Destroyed without commit, after frames were written: neither a new movie nor a
// temporary file, and an older movie of the same name as it was.
TEST_P(MovieFormats, WithoutCommitNothingIsLeft) {
  const TempFolder folder("apfel-movie");
  ASSERT_FALSE(folder.path().empty());
  const fs::path old = folder.path() / (std::string("old.") + GetParam());
  writeText(old, "old movie");
  for (const fs::path& path : {old, folder.path() / (std::string("new.") + GetParam())}) {
    {
      MovieFile movie(path, 64, 48, 30);
      for (int t = 0; t < 3; ++t) movie.writeFrame(patternFrame(64, 48, t));
    }
    EXPECT_EQ(folder.names(), std::vector<std::string>{old.filename().string()}) << path;
  }
  EXPECT_EQ(contents(old), "old movie");
}

INSTANTIATE_TEST_SUITE_P(Endings, MovieFormats, ::testing::Values("mp4", "mkv"),
                         [](const ::testing::TestParamInfo<const char*>& ending) { return std::string(ending.param); });

}  // namespace
}  // namespace apfel
