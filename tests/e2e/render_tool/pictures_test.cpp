// apfel-render's pictures: the printed window, the PNG read back with libpng against the
// raw palette indices, zooms, scales against the pixel rule, every kernel and thread count
// against the reference, and an overflow's status.
#include <png.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sstream>
#include <utility>
#include <vector>

#include "platform/palette.h"
#include "tests/support/png_reading.h"
#include "tests/support/render_tool_runs.h"
#include "tests/support/x87_oracle.h"

namespace {

namespace fs = std::filesystem;
using RenderTool = apfel::testing::RenderToolRuns;
using apfel::testing::fileContents;
using apfel::testing::loadPng;
using apfel::testing::PngContents;
using apfel::testing::pngText;
using apfel::testing::readPng;
using apfel::testing::RunResult;

constexpr std::size_t kPixels = 640 * 480;

TEST_F(RenderTool, PrintsTheWindowOfThePictureExactly) {
  struct Case {
    const char* z0;
    const char* view;
  };
  const Case cases[] = {
      {"0,0", "xMin -0x1.666666p+1\nxMax 0x1.666666p+1\nyMax 0x1.0cccccp+1\nstep 0x1.1eb852p-7\n"},
      // The first window is shifted by -z0^2: real part first, imaginary second.
      {"1,0", "xMin -0x1.e66666p+1\nxMax 0x1.ccccccp+0\nyMax 0x1.0cccccp+1\nstep 0x1.1eb852p-7\n"},
      {"-1,0", "xMin -0x1.e66666p+1\nxMax 0x1.ccccccp+0\nyMax 0x1.0cccccp+1\nstep 0x1.1eb852p-7\n"},
      {"0,1", "xMin -0x1.ccccccp+0\nxMax 0x1.e66666p+1\nyMax 0x1.0cccccp+1\nstep 0x1.1eb852p-7\n"},
      {"1,1", "xMin -0x1.666666p+1\nxMax 0x1.666666p+1\nyMax 0x1.99998p-4\nstep 0x1.1eb852p-7\n"},
      // Both edges round to the same binary32 value: a zero step.
      {"1E18,0", "xMin -0x1.812f9cp+119\nxMax -0x1.812f9cp+119\nyMax 0x1.0cccccp+1\nstep 0x0p+0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.z0);
    const RunResult result = run({"--depth", "1", "--z0", c.z0});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, c.view);
  }
}

TEST_F(RenderTool, PngAndRawHoldTheSamePicture) {
  const fs::path pngPath = file("p.png");
  const fs::path rawPath = file("p.raw");
  const RunResult result =
      run({"--depth", "50", "--z0", "0,0", "--png", pngPath.string(), "--raw", rawPath.string()});
  ASSERT_EQ(result.status, 0) << result.err;

  const std::string raw = fileContents(rawPath);
  ASSERT_EQ(raw.size(), kPixels);
  // Escape counts of the first window at depth 50, row-major: (column, row) -> index.
  const auto at = [&raw](std::size_t column, std::size_t row) { return static_cast<int>(raw[row * 640 + column]); };
  EXPECT_EQ(at(0, 0), 2);
  EXPECT_EQ(at(320, 240), 0);
  EXPECT_EQ(at(639, 479), 2);
  EXPECT_EQ(at(200, 200), 13);
  EXPECT_EQ(at(250, 300), 11);
  EXPECT_EQ(at(300, 150), 0);

  std::FILE* png = std::fopen(pngPath.c_str(), "rb");
  ASSERT_NE(png, nullptr);
  PngContents contents;
  const bool read = readPng(png, contents);
  std::fclose(png);
  ASSERT_TRUE(read);
  EXPECT_EQ(contents.width, 640u);
  EXPECT_EQ(contents.height, 480u);
  EXPECT_EQ(contents.bitDepth, 8);
  EXPECT_EQ(contents.colourType, PNG_COLOR_TYPE_PALETTE);
  ASSERT_EQ(contents.palette.size(), 16u);
  for (std::size_t i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(contents.palette[i].red, apfel::levelTo8Bit(apfel::kPalette[i].red));
    EXPECT_EQ(contents.palette[i].green, apfel::levelTo8Bit(apfel::kPalette[i].green));
    EXPECT_EQ(contents.palette[i].blue, apfel::levelTo8Bit(apfel::kPalette[i].blue));
  }
  ASSERT_EQ(contents.pixels.size(), kPixels);
  EXPECT_TRUE(std::equal(contents.pixels.begin(), contents.pixels.end(), raw.begin()));
}

TEST_F(RenderTool, UniformPictures) {
  struct Case {
    const char* depth;
    const char* z0;
    char index;
  };
  const Case cases[] = {
      {"0", "0,0", 0},   // the loop never runs: nothing escapes
      {"-5", "0,0", 1},  // count 0 differs from a negative depth
      {"50", "2,0", 1},  // |z0|^2 = 4 escapes at once everywhere
      {"1", "1E18,0", 1},  // zero step: every pixel is the same point
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.depth) + " " + c.z0);
    const RunResult result = run({"--depth", c.depth, "--z0", c.z0, "--raw", file("u.raw").string()});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(fileContents(file("u.raw")), std::string(kPixels, c.index));
  }
}

// --zoom applies the zoom phase's window update after each picture and renders again;
// the output is that of the last picture.
TEST_F(RenderTool, ZoomUpdatesTheWindowAfterEachPicture) {
  const std::string kOneZoom = "xMin -0x1.ecccccp+0\nxMax 0x1.c00002p-1\nyMax 0x1.933332p+0\nstep 0x1.1eb852p-8\n";
  const std::string kStepZero = "xMin -0x1.666666p+1\nxMax -0x1.666666p+1\nyMax 0x1.0cccccp+1\nstep 0x0p+0\n";
  struct Case {
    std::vector<std::string> zooms;
    std::string view;
  };
  const Case cases[] = {
      {{"100,60,419,300"}, kOneZoom},
      {{"419,300,100,60"}, kOneZoom},  // dragged up and to the left
      {{"100,300,419,60"}, kOneZoom},
      {{"100,60,419,300", "300,200,200,100"},
       "xMin -0x1.0cccccp+0\nxMax -0x1.375c28p-1\nyMax 0x1.233332p+0\nstep 0x1.69fbe6p-11\n"},
      // Clicks on the top-left pixel: after the third the edges meet and step is 0;
      // further zooms change nothing.
      {{"0,0,0,0", "0,0,0,0"}, "xMin -0x1.666666p+1\nxMax -0x1.6665f4p+1\nyMax 0x1.0cccccp+1\nstep 0x1.6cccccp-26\n"},
      {{"0,0,0,0", "0,0,0,0", "0,0,0,0"}, kStepZero},
      {{"0,0,0,0", "0,0,0,0", "0,0,0,0", "639,479,17,4"}, kStepZero},
  };
  std::string firstRaw;
  for (const Case& c : cases) {
    std::vector<std::string> args{"--depth", "30", "--z0", "0,0", "--raw", file("z.raw").string()};
    std::string shown;
    for (const std::string& zoom : c.zooms) {
      args.insert(args.end(), {"--zoom", zoom});
      shown += " " + zoom;
    }
    SCOPED_TRACE(shown);
    const RunResult result = run(args);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, c.view);
    const std::string raw = fileContents(file("z.raw"));
    ASSERT_EQ(raw.size(), kPixels);
    if (c.view == kOneZoom) {
      if (firstRaw.empty()) firstRaw = raw;
      EXPECT_EQ(raw, firstRaw) << "the same frame named by other corners";
    }
    if (c.view == kStepZero) {
      EXPECT_EQ(raw, std::string(kPixels, raw[0])) << "one point everywhere";
    }
  }
}

// Kernels and thread counts change the time taken, never a pixel nor the printed window:
// each picture against the reference kernel on one thread. Every kernel this processor runs
// is tried on several threads, and the way rows are shared out with the default kernel and
// the reference on 1, 2 and 7 threads.
TEST_F(RenderTool, EveryKernelAndThreadCountGivesTheSamePicture) {
  const RunResult list = run({"--kernel", "list"});
  ASSERT_EQ(list.status, 0);
  std::vector<std::pair<std::string, std::string>> computes = {{"auto", "1"}, {"auto", "2"}, {"reference", "2"}};
  std::istringstream lines(list.out);
  for (std::string line; std::getline(lines, line);) {
    // A name, then perhaps marks: "  (auto)", or what the processor lacks to run it.
    if (line.find("not on this processor") == std::string::npos) computes.emplace_back(line.substr(0, line.find(' ')), "7");
  }
  computes.emplace_back("auto", "7");
  const std::vector<std::vector<std::string>> pictures = {
      {"--depth", "200", "--z0", "0,0"},
      // Into the filaments near -0.1 + 0.96i: boundary everywhere, one colour per few pixels.
      {"--depth", "200", "--z0", "0,0", "--zoom", "288,115,328,145", "--zoom", "300,225,340,255"},
      {"--depth", "200", "--z0", "0.5,-0.4"},
      {"--depth", "0", "--z0", "0,0"},
      {"--depth", "-1", "--z0", "0,0"},
      // Down to step 0: one point everywhere.
      {"--depth", "50", "--z0", "0,0", "--zoom", "0,0,0,0", "--zoom", "0,0,0,0", "--zoom", "0,0,0,0"},
  };
  for (const std::vector<std::string>& picture : pictures) {
    std::string shown;
    for (const std::string& arg : picture) shown += " " + arg;
    std::vector<std::string> args = picture;
    args.insert(args.end(), {"--kernel", "reference", "--threads", "1", "--raw", file("ref.raw").string()});
    const RunResult reference = run(args);
    ASSERT_EQ(reference.status, 0) << shown << "\n" << reference.err;
    const std::string referenceRaw = fileContents(file("ref.raw"));
    ASSERT_EQ(referenceRaw.size(), kPixels);
    for (const auto& [kernel, threads] : computes) {
      SCOPED_TRACE(shown + " --kernel " + kernel + " --threads " + threads);
      args = picture;
      args.insert(args.end(), {"--kernel", kernel, "--threads", threads, "--raw", file("k.raw").string()});
      const RunResult result = run(args);
      ASSERT_EQ(result.status, 0) << result.err;
      EXPECT_EQ(result.out, reference.out);
      EXPECT_TRUE(fileContents(file("k.raw")) == referenceRaw) << "the pictures differ";
    }
  }
}

TEST_F(RenderTool, OverflowIsAFatalErrorWithStatus1) {
  const std::vector<std::string> z0s = {
      "1E20,0",                    // z0^2 beyond binary32, before the first window exists
      "1.8477591E19,7.6536686E18",  // z0^2 fits, its squared modulus at the first pixel does not
  };
  // Every row meets the overflow: with several threads, the first of them to fail stops
  // the others.
  const std::vector<std::vector<std::string>> computes = {
      {"--threads", "1", "--kernel", "reference"},
      {"--threads", "7", "--kernel", "reference"},
      {"--threads", "7"},
      {"--threads", "480", "--zoom", "0,0,639,479"},
      {"--threads", "7", "--scale", "2"},  // the only picture streamed
      {"--threads", "3", "--zoom", "0,0,639,479", "--scale", "16"},
  };
  for (const std::string& z0 : z0s) {
    for (const std::vector<std::string>& compute : computes) {
      SCOPED_TRACE(z0 + " " + compute[1]);
      std::vector<std::string> args{"--depth", "0", "--z0", z0, "--png", file("o.png").string(),
                                    "--raw", file("o.raw").string(), "--time"};
      args.insert(args.end(), compute.begin(), compute.end());
      const RunResult result = run(args);
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.err, "apfel-render: Overflow\n");
      EXPECT_EQ(result.out, "");
      EXPECT_FALSE(fs::exists(file("o.png")));
      EXPECT_FALSE(fs::exists(file("o.raw")));
    }
  }
}

// The pixel rule evaluated on its own, apart from the program's code: every stored value
// rounded once to binary32 from the 64-bit-significand working precision of the x87 format.
struct PixelRule {
  float xMin, xMax, yMax;
  int scale;
  float step() const {
    return static_cast<float>((static_cast<apfel::x87::Wide>(xMax) - xMin) / (apfel::x87::Wide{640} * scale));
  }
  int colour(float z0re, float z0im, int depth, long column, long row) const {
    const apfel::x87::Wide s = step();
    const float cRe = static_cast<float>(static_cast<apfel::x87::Wide>(column) * s + xMin);
    const float cIm = static_cast<float>(yMax - static_cast<apfel::x87::Wide>(row) * s);
    float re = z0re, im = z0im;
    int iter = 0;
    for (;;) {
      const float e = static_cast<float>(static_cast<apfel::x87::Wide>(re) * re + static_cast<apfel::x87::Wide>(im) * im);
      if (!(iter < depth && e < 4.0f)) break;
      const float tRe = static_cast<float>(static_cast<apfel::x87::Wide>(re) * re - static_cast<apfel::x87::Wide>(im) * im);
      const float tIm = static_cast<float>(static_cast<apfel::x87::Wide>(re) * im + static_cast<apfel::x87::Wide>(im) * re);
      re = static_cast<float>(static_cast<apfel::x87::Wide>(tRe) + cRe);
      im = static_cast<float>(static_cast<apfel::x87::Wide>(tIm) + cIm);
      ++iter;
    }
    return iter == depth ? 0 : iter % 15 + 1;
  }
};

float viewValue(const std::string& view, const std::string& name) {
  const std::size_t at = view.find(name + " ");
  return at == std::string::npos ? -1.0f : std::strtof(view.c_str() + at + name.size() + 1, nullptr);
}

TEST_F(RenderTool, ScaleOneIsThePictureWithoutScale) {
  const std::vector<std::string> picture{"--depth", "200", "--z0", "0,0", "--zoom", "288,115,328,145"};
  std::vector<std::string> args = picture;
  args.insert(args.end(), {"--raw", file("a.raw").string(), "--png", file("a.png").string()});
  const RunResult plain = run(args);
  ASSERT_EQ(plain.status, 0) << plain.err;
  args.insert(args.end(), {"--scale", "1", "--threads", "5"});
  args[7] = file("b.raw").string();
  args[9] = file("b.png").string();
  const RunResult scaled = run(args);
  ASSERT_EQ(scaled.status, 0) << scaled.err;
  EXPECT_EQ(scaled.out, plain.out);
  EXPECT_TRUE(fileContents(file("b.raw")) == fileContents(file("a.raw")));
  EXPECT_TRUE(loadPng(file("b.png")).pixels == loadPng(file("a.png")).pixels);
  EXPECT_EQ(pngText(loadPng(file("b.png")), "apfel"), "--depth 200 --z0 0,0 --zoom 288,115,328,145");
}

// At scale N the same window has N times the pixels: each one's c follows from the scaled
// step as at scale 1. Every kernel and thread count gives the same bytes; the PNG carries
// the scale in its recipe, and --from renders it again.
TEST_F(RenderTool, ScaledPicturesFollowThePixelRule) {
  SKIP_WITHOUT_X87_ORACLE();
  struct Case {
    int scale;
    std::vector<std::string> picture;
    int depth;
    float z0re, z0im;
  };
  const Case cases[] = {
      {2, {"--depth", "200", "--z0", "0,0", "--zoom", "288,115,328,145"}, 200, 0.0f, 0.0f},
      {3, {"--depth", "150", "--z0", "0.25,-0.125", "--zoom", "100,60,419,300", "--zoom", "300,225,340,255"}, 150,
       0.25f, -0.125f},
  };
  for (const Case& c : cases) {
    const std::string scale = std::to_string(c.scale);
    SCOPED_TRACE("--scale " + scale);
    std::vector<std::string> args = c.picture;
    args.insert(args.end(), {"--scale", scale, "--raw", file("s.raw").string(), "--png", file("s.png").string()});
    const RunResult result = run(args);
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string raw = fileContents(file("s.raw"));
    const long width = 640L * c.scale, height = 480L * c.scale;
    ASSERT_EQ(raw.size(), static_cast<std::size_t>(width * height));

    // The window is that of the last picture at scale 1; only the step is finer.
    std::vector<std::string> unscaled = c.picture;
    const RunResult screen = run(unscaled);
    const PixelRule rule{viewValue(screen.out, "xMin"), viewValue(screen.out, "xMax"), viewValue(screen.out, "yMax"),
                         c.scale};
    EXPECT_EQ(viewValue(result.out, "xMin"), rule.xMin);
    EXPECT_EQ(viewValue(result.out, "yMax"), rule.yMax);
    EXPECT_EQ(viewValue(result.out, "step"), rule.step());
    std::vector<std::pair<long, long>> pixels = {
        {0, 0},          {width - 1, 0},   {0, height - 1},  {width - 1, height - 1}, {width / 2, height / 2},
        {1, 1},          {637, 479},       {641, 481},       {width - 2, height / 3}, {width / 3, height - 2},
        {width / 7, 17}, {width / 5, height / 5}, {width / 4 + 1, height / 2 + 1}, {width * 2 / 3, height * 3 / 4},
    };
    for (long i = 0; i < 60; ++i) pixels.emplace_back((i * 7919) % width, (i * 104729) % height);
    for (const auto& [column, row] : pixels) {
      EXPECT_EQ(static_cast<int>(raw[static_cast<std::size_t>(row * width + column)]),
                rule.colour(c.z0re, c.z0im, c.depth, column, row))
          << "pixel " << column << ", " << row;
    }

    const PngContents png = loadPng(file("s.png"));
    EXPECT_EQ(png.width, static_cast<png_uint_32>(width));
    EXPECT_EQ(png.height, static_cast<png_uint_32>(height));
    EXPECT_TRUE(png.pixels == std::vector<uint8_t>(raw.begin(), raw.end()));
    EXPECT_TRUE(pngText(png, "apfel").ends_with(" --scale " + scale)) << pngText(png, "apfel");
    EXPECT_EQ(pngText(png, "View"), result.out);

    for (const std::vector<std::string>& compute :
         {std::vector<std::string>{"--kernel", "reference", "--threads", "1"},
          std::vector<std::string>{"--threads", "7"}, std::vector<std::string>{"--threads", "64"}}) {
      SCOPED_TRACE(compute[0] + " " + compute[1]);
      args = c.picture;
      args.insert(args.end(), {"--scale", scale, "--raw", file("t.raw").string()});
      args.insert(args.end(), compute.begin(), compute.end());
      const RunResult again = run(args);
      EXPECT_EQ(again.out, result.out);
      EXPECT_TRUE(fileContents(file("t.raw")) == raw) << "the pictures differ";
    }
    const RunResult from = run({"--from", file("s.png").string(), "--raw", file("f.raw").string()});
    EXPECT_EQ(from.out, result.out);
    EXPECT_TRUE(fileContents(file("f.raw")) == raw) << "--from renders another picture";
  }
}

// The largest scale renders (here one point everywhere, as the window's step is 0).
TEST_F(RenderTool, ScaleSixteenRenders) {
  EXPECT_EQ(run({"--depth", "1", "--z0", "0,0", "--scale", "16", "--zoom", "0,0,0,0", "--zoom", "0,0,0,0", "--zoom",
                 "0,0,0,0"})
                .status,
            0);
}

}  // namespace
