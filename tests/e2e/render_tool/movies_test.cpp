// apfel-render's movies: every frame an exact picture of its window, the movie files
// decoded again, the frames folder all at once or not at all (also on a signal), and the
// bounds and the memory a movie may take.
#include <signal.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/palette.h"
#include "tests/support/movie_reading.h"
#include "tests/support/png_reading.h"
#include "tests/support/render_tool_runs.h"

namespace {

namespace fs = std::filesystem;
using RenderTool = apfel::testing::RenderToolRuns;
using apfel::testing::expectBadArgument;
using apfel::testing::fileContents;
using apfel::testing::hiddenFramesFolder;
using apfel::testing::loadPng;
using apfel::testing::namesIn;
using apfel::testing::RunResult;

// A movie's frames: the first is the first picture and the last the last, every frame is
// the picture its own recipe (--window) renders again, bit for bit, and the files are the
// same for every kernel and thread count.
TEST_F(RenderTool, FramesAreExactPicturesOfTheirWindows) {
  const std::vector<std::string> recipe{"--depth", "120", "--z0", "0,0", "--zoom", "100,60,419,300", "--zoom",
                                        "300,225,340,255"};
  const auto movie = [&](const char* folder, std::vector<std::string> extra) {
    std::vector<std::string> args = recipe;
    args.insert(args.end(), {"--frames", file(folder).string(), "--fps", "5", "--seconds", "2"});
    args.insert(args.end(), extra.begin(), extra.end());
    return run(args);
  };
  const RunResult made = movie("f", {"--threads", "7"});
  ASSERT_EQ(made.status, 0) << made.err;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(file("f"))) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 10u);
  EXPECT_EQ(names.front(), "frame-00001.png");
  EXPECT_EQ(names.back(), "frame-00010.png");
  ASSERT_EQ(movie("g", {"--threads", "1", "--kernel", "scalar"}).status, 0);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(fileContents(file("f") / name) == fileContents(file("g") / name));
    const RunResult again = run({"--from", (file("f") / name).string(), "--png", file("again.png").string()});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(fileContents(file("again.png")) == fileContents(file("f") / name));
  }
  std::vector<std::string> first = {recipe.begin(), recipe.begin() + 4};
  first.insert(first.end(), {"--raw", file("first.raw").string()});
  ASSERT_EQ(run(first).status, 0);
  std::vector<std::string> last = recipe;
  last.insert(last.end(), {"--raw", file("last.raw").string()});
  const RunResult lastPicture = run(last);
  EXPECT_EQ(made.out, lastPicture.out);
  const auto pixels = [](const fs::path& png) {
    const std::vector<uint8_t> p = loadPng(png).pixels;
    return std::string(p.begin(), p.end());
  };
  EXPECT_TRUE(pixels(file("f") / names.front()) == fileContents(file("first.raw")));
  EXPECT_TRUE(pixels(file("f") / names.back()) == fileContents(file("last.raw")));
  // The reverse movie runs the same frames backwards.
  ASSERT_EQ(movie("r", {"--reverse"}).status, 0);
  EXPECT_TRUE(pixels(file("r") / "frame-00001.png") == fileContents(file("last.raw")));
  EXPECT_TRUE(pixels(file("r") / "frame-00010.png") == fileContents(file("first.raw")));
}

// The movie holds the frames: the lossless one decodes to the palette colours of every
// frame file, the H.264 one has the frames' size, count and duration.
TEST_F(RenderTool, MoviesHoldTheFramesInOrder) {
  const std::vector<std::string> recipe{"--depth", "60", "--z0", "0,0", "--zoom", "100,60,419,300",
                                        "--fps", "5", "--seconds", "2"};
  std::vector<std::string> args = recipe;
  args.insert(args.end(), {"--movie", file("m.mkv").string(), "--frames", file("f").string()});
  const RunResult made = run(args);
  ASSERT_EQ(made.status, 0) << made.err;
  const apfel::testing::DecodedMovie lossless = apfel::testing::decodeMovie(file("m.mkv"));
  ASSERT_EQ(lossless.error, "");
  EXPECT_EQ(lossless.codec, AV_CODEC_ID_FFV1);
  ASSERT_EQ(lossless.rgbFrames.size(), 10u);
  for (std::size_t k = 0; k < 10; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%05zu.png", k + 1);
    const std::vector<uint8_t> indices = loadPng(file("f") / name).pixels;
    ASSERT_EQ(lossless.rgbFrames[k].size(), indices.size());
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < indices.size(); ++i) {
      const apfel::PaletteLevels& c = apfel::kPalette[indices[i]];
      const uint32_t rgb = uint32_t{apfel::levelTo8Bit(c.red)} << 16 | uint32_t{apfel::levelTo8Bit(c.green)} << 8 |
                           apfel::levelTo8Bit(c.blue);
      wrong += lossless.rgbFrames[k][i] != rgb ? 1 : 0;
    }
    EXPECT_EQ(wrong, 0u) << name;
  }
  // The H.264 movie of the same frames, decoded by FFmpeg's decoder, is near their exact
  // colours: each pixel a 2 x 2 block keeps its own chroma (undoubled: 23 dB).
  args = recipe;
  args.insert(args.end(), {"--movie", file("near.mp4").string()});
  ASSERT_EQ(run(args).status, 0);
  std::vector<std::vector<uint32_t>> exact;
  for (std::size_t k = 0; k < 10; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%05zu.png", k + 1);
    exact.emplace_back();
    for (const uint8_t index : loadPng(file("f") / name).pixels) {
      const apfel::PaletteLevels& c = apfel::kPalette[index];
      exact.back().push_back(uint32_t{apfel::levelTo8Bit(c.red)} << 16 | uint32_t{apfel::levelTo8Bit(c.green)} << 8 |
                             apfel::levelTo8Bit(c.blue));
    }
  }
  EXPECT_GE(apfel::testing::decodedPsnr(apfel::testing::decodeMovie(file("near.mp4"), true), exact, 640, 480), 35.0);
  args = recipe;
  args.insert(args.end(), {"--movie", file("m.mp4").string(), "--scale", "2"});
  ASSERT_EQ(run(args).status, 0);
  const apfel::testing::DecodedMovie h264 = apfel::testing::decodeMovie(file("m.mp4"));
  ASSERT_EQ(h264.error, "");
  EXPECT_EQ(h264.codec, AV_CODEC_ID_H264);
  EXPECT_EQ(h264.pixelFormat, "yuv420p");
  // Each pixel of the 1280 x 960 frames a 2 x 2 block.
  EXPECT_EQ(h264.width, 2560);
  EXPECT_EQ(h264.height, 1920);
  EXPECT_EQ(h264.decodedFrames, 10);
  EXPECT_EQ(av_cmp_q(h264.duration, AVRational{2, 1}), 0) << h264.duration.num << "/" << h264.duration.den;
}

// An ending signal during a movie leaves no movie, no temporary file and no frame, also of
// those written before: the frames folder is as it was, missing or holding other files.
TEST_F(RenderTool, SignalsDuringAMovieLeaveNoPartialFiles) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGALRM, SIGUSR1}) {
    SCOPED_TRACE(strsignal(signal));
    const std::string movie = "m" + std::to_string(signal) + ".mp4";
    const fs::path frames = file(("f" + std::to_string(signal)).c_str());
    const bool existing = signal == SIGHUP;
    if (existing) {
      fs::create_directory(frames);
      std::ofstream(frames / "notes.txt") << "the user's own";
    }
    const std::vector<std::string> slow{"--depth", "3000", "--z0", "0,0", "--zoom", "233,223,237,226", "--scale",
                                        "4", "--threads", "1", "--kernel", "scalar", "--fps", "30", "--seconds",
                                        "30", "--movie", file(movie.c_str()).string(), "--frames", frames.string()};
    const auto temporary = [&] {
      for (const std::string& name : folder_.names()) {
        if (name.starts_with("." + movie + ".")) return true;
      }
      return false;
    };
    const auto framesWritten = [&] {
      const fs::path hidden = hiddenFramesFolder(frames);
      return !hidden.empty() && fs::exists(hidden / "frame-00001.png");
    };
    const pid_t pid = start(slow);
    awaitWhileRunning(pid, framesWritten);
    const bool written = temporary() && framesWritten();
    kill(pid, signal);
    EXPECT_EQ(finish(pid).signal, signal);
    ASSERT_TRUE(written);
    EXPECT_FALSE(temporary());
    EXPECT_FALSE(fs::exists(file(movie.c_str())));
    EXPECT_EQ(hiddenFramesFolder(frames), fs::path());
    if (existing) {
      std::vector<std::string> names;
      for (const auto& entry : fs::directory_iterator(frames)) names.push_back(entry.path().filename().string());
      EXPECT_EQ(names, std::vector<std::string>{"notes.txt"});
    } else {
      EXPECT_FALSE(fs::exists(frames));
    }
  }
}

// A movie that fails halfway (here its third frame overflows) leaves its frames folder as
// it was, so the same command runs again, and fails again the same way; one that succeeds
// puts every frame there beside the user's other files, and leaves nothing hidden.
TEST_F(RenderTool, FramesAppearAllTogetherOrNotAtAll) {
  const std::vector<std::string> failing{"--depth", "5", "--z0", "0,0", "--window", "-5e19,5e19,5e19", "--zoom",
                                         "300,220,340,260", "--reverse", "--fps", "5", "--seconds", "2"};
  fs::create_directory(file("own"));
  std::ofstream(file("own") / "notes.txt") << "the user's own";
  fs::create_directory(file("empty"));
  for (const char* folder : {"new", "new/", "own", "empty"}) {
    SCOPED_TRACE(folder);
    const fs::path frames = file("") / folder;
    const std::vector<std::string> before = fs::exists(frames) ? namesIn(frames) : std::vector<std::string>{};
    std::vector<std::string> args = failing;
    args.insert(args.end(), {"--frames", frames.string()});
    for (int attempt = 0; attempt < 2; ++attempt) {
      const RunResult result = run(args);
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.err, "apfel-render: Overflow\n");
      EXPECT_EQ(fs::exists(frames) ? namesIn(frames) : std::vector<std::string>{}, before);
      EXPECT_EQ(fs::exists(frames), !before.empty() || std::string(folder) == "empty");
    }
  }
  EXPECT_EQ(namesIn(file("")), (std::vector<std::string>{"empty", "own", "stderr", "stdout"}));
  const std::vector<std::string> good{"--depth", "20", "--z0", "0,0", "--zoom", "100,60,419,300",
                                      "--fps", "2", "--seconds", "1", "--frames"};
  for (const char* folder : {"made", "own"}) {
    SCOPED_TRACE(folder);
    std::vector<std::string> args = good;
    args.push_back(file(folder).string());
    const RunResult made = run(args);
    ASSERT_EQ(made.status, 0) << made.err;
    std::vector<std::string> expected{"frame-00001.png", "frame-00002.png"};
    if (std::string(folder) == "own") expected.push_back("notes.txt");
    EXPECT_EQ(namesIn(file(folder)), expected);
    // A complete movie's frames are not replaced.
    const RunResult again = run(args);
    EXPECT_EQ(again.status, 2);
    EXPECT_NE(again.err.find("holds frames of a movie already"), std::string::npos) << again.err;
  }
  EXPECT_EQ(namesIn(file("")), (std::vector<std::string>{"empty", "made", "own", "stderr", "stdout"}));
}

// An overflow in a frame ends the movie as it ends a picture.
TEST_F(RenderTool, AnOverflowInAFrameEndsTheMovieWithStatus1) {
  const RunResult overflow = run({"--depth", "5", "--z0", "0,0", "--window", "-3e38,3e38,1e38", "--zoom",
                                  "0,0,320,240", "--frames", file("o").string()});
  EXPECT_EQ(overflow.status, 1);
  EXPECT_EQ(overflow.err, "apfel-render: Overflow\n");
  EXPECT_EQ(overflow.out, "");
  EXPECT_FALSE(fs::exists(file("o")));
}

// A movie beyond its bounds (an hour, 432000 frames at --scale 1 and 1/(N x N) of them
// at --scale N, 8 GB of memory) is refused before anything is computed or written, with
// one line saying which bound and what is possible: the bounds the length, the frames and
// the memory set, checked once the movie's frames are known.
TEST_F(RenderTool, MoviesBeyondTheirBoundsAreRefused) {
  const std::vector<std::string> zoomed{"--depth", "20", "--z0", "0,0", "--zoom", "100,60,419,300"};
  // Each of these zooms moves the window down by three quarters of its height, as large
  // as before: a pan that takes most of a second of the default length.
  std::vector<std::string> pans{"--depth", "20", "--z0", "0,0"};
  for (int i = 0; i < 5000; ++i) pans.insert(pans.end(), {"--zoom", "0,479,639,479"});
  const struct {
    const char* name;
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      // (as frames: no H.264 level holds an .mp4 of that size at all)
      {"days of frames", {"--scale", "16", "--fps", "120", "--seconds", "3600", "--frames", file("f").string()},
       "432000 frames of 10240 x 7680 pixels are too many: at most 1687 at --scale 16"},
      {"frames beyond at scale 2", {"--scale", "2", "--fps", "120", "--seconds", "901", "--frames", file("f").string()},
       "108120 frames of 1280 x 960 pixels are too many: at most 108000 at --scale 2"},
      {"the memory of a lossless movie", {"--scale", "12", "--fps", "1", "--seconds", "2", "--movie",
                                          file("m.mkv").string()},
       "a .mkv movie of 7680 x 5760 frames needs about"},
      {"a default length beyond an hour", {"--frames", file("f").string()}, "the movie would last"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = std::string(c.name).starts_with("a default") ? pans : zoomed;
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult result = run(args);
    expectBadArgument(result);
    EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
    EXPECT_EQ(folder_.names(), (std::vector<std::string>{"stderr", "stdout"}));
  }
}

// Out of memory, the tool says in one line what it had no memory for, with status 1, and
// leaves nothing behind. The limit on the address space leaves no room for the sanitizers'
// shadow memory: there, only the tool's start is tried.
TEST_F(RenderTool, OutOfMemoryIsSaidInOneLine) {
  // The emulator of another processor would run out of that memory itself.
  if (*APFEL_EMULATOR != '\0') GTEST_SKIP() << "under an emulator, whose own memory the limit takes";
  wrapper = {"/bin/sh", "-c", "ulimit -v 700000; exec \"$0\" \"$@\""};
  if (run({"--version"}).status != 0) GTEST_SKIP() << "the tool does not start in 700 MB of address space";
  const std::vector<std::string> zoomed{"--depth", "20", "--z0", "0,0", "--zoom", "100,60,419,300", "--fps", "10",
                                        "--seconds", "2"};
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--threads", "4", "--scale", "5", "--movie", file("m.mp4").string()},  // the largest .mp4
       "not enough memory for a 3200 x 2400 movie frame"},
      {{"--threads", "4", "--scale", "8", "--movie", file("m.mkv").string()},
       "not enough memory for a 5120 x 3840 movie frame"},
      {{"--threads", "300", "--frames", file("f").string()},
       "not enough memory to start 300 threads (--threads sets fewer)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    std::vector<std::string> args = zoomed;
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult result = run(args);
    EXPECT_EQ(result.status, 1);
    // The program's own line comes last; the H.264 library may print one of its own
    // first, which no setting of it silences.
    EXPECT_TRUE(result.err.ends_with(std::string("\napfel-render: ") + c.says + "\n") ||
                result.err == std::string("apfel-render: ") + c.says + "\n")
        << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), result.err.starts_with("x264 ") ? 2 : 1);
    for (const std::string& name : folder_.names()) {
      EXPECT_TRUE(name == "stderr" || name == "stdout" || name == "f") << name;
    }
  }
}

}  // namespace
