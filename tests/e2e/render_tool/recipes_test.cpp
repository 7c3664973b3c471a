// apfel-render's recipes: the PNG carries the arguments that render it again bit for bit
// (--from), a printed window starts the same picture (--window), a picture written again
// by another program still renders, and a recipe that would cost without bound is refused
// holding little memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "apfel_version.h"
#include "tests/support/png_chunks.h"
#include "tests/support/png_reading.h"
#include "tests/support/render_tool_runs.h"

namespace {

namespace fs = std::filesystem;
using RenderTool = apfel::testing::RenderToolRuns;
using apfel::testing::expectBadArgument;
using apfel::testing::fileContents;
using apfel::testing::loadPng;
using apfel::testing::PngContents;
using apfel::testing::pngText;
using apfel::testing::RunResult;

constexpr std::size_t kPixels = 640 * 480;

// The PNG names the program, the arguments that reproduce it (z0 with as many digits as
// its binary32 values need, up to nine) and its window; --from renders it again bit for
// bit, and zooms given after it go on from its last picture.
TEST_F(RenderTool, PngCarriesItsRecipeAndFromRendersItAgain) {
  struct Case {
    std::vector<std::string> picture;
    std::string recipe;
  };
  const Case cases[] = {
      {{"--depth", "200", "--z0", "0,0", "--zoom", "288,115,328,145", "--zoom", "300,225,340,255"},
       "--depth 200 --z0 0,0 --zoom 288,115,328,145 --zoom 300,225,340,255"},
      // Both parts need nine digits; the corners are kept as given.
      {{"--depth", "+120", "--z0", "-0.100309074,0.114055455", "--zoom", "419,300,100,60"},
       "--depth 120 --z0 -0.100309074,0.114055455 --zoom 419,300,100,60"},
      {{"--depth", "-7", "--z0", "1.8477591E9,-0.7"}, "--depth -7 --z0 1.8477591e+09,-0.7"},
      {{"--depth", "3", "--z0", "-0,1E-45"}, "--depth 3 --z0 -0,1e-45"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.recipe);
    std::vector<std::string> args = c.picture;
    args.insert(args.end(), {"--png", file("a.png").string(), "--raw", file("a.raw").string()});
    const RunResult first = run(args);
    ASSERT_EQ(first.status, 0) << first.err;
    const PngContents png = loadPng(file("a.png"));
    EXPECT_EQ(pngText(png, "Software"), std::string("apfel ") + apfel::kVersion);
    EXPECT_EQ(pngText(png, "apfel"), c.recipe);
    EXPECT_EQ(pngText(png, "View"), first.out);
    const std::string raw = fileContents(file("a.raw"));
    EXPECT_TRUE(png.pixels == std::vector<uint8_t>(raw.begin(), raw.end()));

    const RunResult again = run({"--from", file("a.png").string(), "--png", file("b.png").string(), "--raw",
                                 file("b.raw").string()});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, first.out);
    EXPECT_TRUE(fileContents(file("b.raw")) == fileContents(file("a.raw")));
    EXPECT_EQ(pngText(loadPng(file("b.png")), "apfel"), c.recipe);
  }
  // Further zooms follow the recipe's.
  ASSERT_EQ(run({"--depth", "50", "--z0", "0,0", "--zoom", "100,60,419,300", "--png", file("z.png").string()}).status,
            0);
  const RunResult direct =
      run({"--depth", "50", "--z0", "0,0", "--zoom", "100,60,419,300", "--zoom", "1,2,300,200", "--raw",
           file("d.raw").string()});
  const RunResult from = run({"--from", file("z.png").string(), "--zoom", "1,2,300,200", "--raw", file("f.raw").string(),
                              "--png", file("f.png").string()});
  ASSERT_EQ(from.status, 0) << from.err;
  EXPECT_EQ(from.out, direct.out);
  EXPECT_TRUE(fileContents(file("f.raw")) == fileContents(file("d.raw")));
  EXPECT_EQ(pngText(loadPng(file("f.png")), "apfel"), "--depth 50 --z0 0,0 --zoom 100,60,419,300 --zoom 1,2,300,200");
  // So does a scale; a scale given after it replaces the recipe's.
  ASSERT_EQ(run({"--depth", "50", "--z0", "0,0", "--zoom", "100,60,419,300", "--scale", "2", "--raw",
                 file("d2.raw").string(), "--png", file("z2.png").string()})
                .status,
            0);
  EXPECT_TRUE(run({"--from", file("z.png").string(), "--scale", "2", "--raw", file("f2.raw").string()}).status == 0);
  EXPECT_TRUE(fileContents(file("f2.raw")) == fileContents(file("d2.raw")));
  EXPECT_TRUE(run({"--from", file("z2.png").string(), "--scale", "1", "--raw", file("f1.raw").string()}).status == 0);
  EXPECT_EQ(fileContents(file("f1.raw")).size(), kPixels);
}

// A picture's printed window, given as --window, is that picture again: the same pixels,
// the same window; further zooms follow it. Its PNG names the window in its recipe, and
// --from renders the same file.
TEST_F(RenderTool, WindowStartsFromTheWindowGiven) {
  const auto value = [](const std::string& view, const char* name) {
    const std::size_t at = view.find(std::string(name) + " ") + std::strlen(name) + 1;
    return view.substr(at, view.find('\n', at) - at);
  };
  const std::vector<std::string> zoomed{"--depth", "150", "--z0", "0.25,-0.125", "--zoom", "100,60,419,300",
                                        "--zoom", "300,225,340,255"};
  std::vector<std::string> args = zoomed;
  args.insert(args.end(), {"--raw", file("z.raw").string()});
  const RunResult direct = run(args);
  ASSERT_EQ(direct.status, 0) << direct.err;
  const std::string window =
      value(direct.out, "xMin") + "," + value(direct.out, "xMax") + "," + value(direct.out, "yMax");
  const RunResult given = run({"--depth", "150", "--z0", "0.25,-0.125", "--window", window, "--raw",
                               file("w.raw").string(), "--png", file("w.png").string()});
  ASSERT_EQ(given.status, 0) << given.err;
  EXPECT_EQ(given.out, direct.out);
  EXPECT_TRUE(fileContents(file("w.raw")) == fileContents(file("z.raw")));
  const std::string recipe = pngText(loadPng(file("w.png")), "apfel");
  EXPECT_EQ(recipe.find("--depth 150 --z0 0.25,-0.125 --window "), 0u) << recipe;
  const RunResult from = run({"--from", file("w.png").string(), "--raw", file("f.raw").string()});
  ASSERT_EQ(from.status, 0) << from.err;
  EXPECT_EQ(from.out, direct.out);
  EXPECT_TRUE(fileContents(file("f.raw")) == fileContents(file("z.raw")));

  // A zoom after the window is the zoom after that picture.
  args = zoomed;
  args.insert(args.end(), {"--zoom", "10,20,330,260", "--raw", file("z2.raw").string()});
  const RunResult deeper = run(args);
  const RunResult deeperGiven = run({"--depth", "150", "--z0", "0.25,-0.125", "--window", window, "--zoom",
                                     "10,20,330,260", "--raw", file("w2.raw").string()});
  ASSERT_EQ(deeperGiven.status, 0) << deeperGiven.err;
  EXPECT_EQ(deeperGiven.out, deeper.out);
  EXPECT_TRUE(fileContents(file("w2.raw")) == fileContents(file("z2.raw")));

}

// A picture another program writes again (the real ImageMagick, which writes its text
// chunks after the image data) renders to the same picture from its recipe. (Where else
// a recipe is found: tests/unit/render_command_line_test.cpp.)
TEST_F(RenderTool, FromReadsThePictureAnotherProgramWroteAgain) {
  using apfel::testing::PngChunk;
  const RunResult original = run({"--depth", "40", "--z0", "0,0", "--zoom", "100,60,419,300", "--png",
                                  file("real.png").string(), "--raw", file("real.raw").string()});
  ASSERT_EQ(original.status, 0) << original.err;
  ASSERT_EQ(std::system((std::string(CONVERT_BINARY) + " " + file("real.png").string() + " " +
                         file("converted.png").string()).c_str()),
            0);
  const std::vector<PngChunk> converted = apfel::testing::readChunks(file("converted.png"));
  const auto at = [&converted](auto predicate) { return std::find_if(converted.begin(), converted.end(), predicate); };
  ASSERT_LT(at([](const PngChunk& c) { return c.type == "IDAT"; }),
            at([](const PngChunk& c) { return c.data.starts_with("apfel\0"); }));
  const RunResult fromConverted = run({"--from", file("converted.png").string(), "--raw", file("from.raw").string()});
  ASSERT_EQ(fromConverted.status, 0) << fromConverted.err;
  EXPECT_EQ(fromConverted.out, original.out);
  EXPECT_TRUE(fileContents(file("from.raw")) == fileContents(file("real.raw")));
}

// Recipes that would cost without bound are refused with status 2 by the one line
// that names the bound, while the arguments are read (no picture computed, no file
// written), holding little memory: a huge text is not read, a compressed one inflated
// only up to the bound.
TEST_F(RenderTool, OversizedRecipesAreRefusedAtTheirBound) {
  ASSERT_EQ(run({"--depth", "1", "--z0", "0,0", "--png", file("real.png").string()}).status, 0);
  const std::vector<apfel::testing::PngChunk> real = apfel::testing::readChunks(file("real.png"));
  ASSERT_GE(real.size(), 4u);
  // The picture's chunks with its recipe in place of the real one.
  const auto withRecipe = [&](const char* name, const apfel::testing::PngChunk& recipe) {
    std::vector<apfel::testing::PngChunk> chunks;
    for (const apfel::testing::PngChunk& chunk : real) {
      chunks.push_back(chunk.type == "tEXt" && chunk.data.starts_with("apfel\0") ? recipe : chunk);
    }
    apfel::testing::writeChunks(file(name), chunks);
    return file(name).string();
  };
  using apfel::testing::compressedTextChunk;
  using apfel::testing::textChunk;
  std::string zooms = "--depth 50 --z0 0,0";
  for (int i = 0; i <= 10000; ++i) zooms += " --zoom 1,2,3,4";
  const std::string bytesBound = "262144 bytes";
  const std::string zoomsBound = "10000 zooms";
  struct Case {
    std::string png;
    std::string bound;
  };
  const Case cases[] = {
      {withRecipe("long.png", textChunk("apfel", "--depth 50 --z0 " + std::string(10'000'000, '1'))), bytesBound},
      {withRecipe("huge.png", textChunk("apfel", "--depth 50 --z0 0,0" + std::string(50 << 20, ' '))), bytesBound},
      // 64 MiB in a few hundred kilobytes.
      {withRecipe("bomb.png", compressedTextChunk("apfel", std::string(1 << 20, '1'), 64)), bytesBound},
      {withRecipe("bound.png", compressedTextChunk("apfel", "--depth 50 --z0 " + std::string(262144 - 15, '1'))),
       bytesBound},
      {withRecipe("zooms.png", textChunk("apfel", zooms)), zoomsBound},
      {withRecipe("zzooms.png", compressedTextChunk("apfel", zooms)), zoomsBound},
  };
  const RunResult small = run({"--from", withRecipe("small.png", textChunk("apfel", "--depth 50 --z0 x")), "--raw",
                               file("out.raw").string()});
  ASSERT_EQ(small.status, 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.png);
    const RunResult result = run({"--from", c.png, "--raw", file("out.raw").string()});
    expectBadArgument(result);
    const std::string first = result.err.substr(0, result.err.find('\n'));
    EXPECT_NE(first.find(c.bound), std::string::npos) << first;
    EXPECT_FALSE(fs::exists(file("out.raw")));
    EXPECT_LT(result.maxRssKiB, small.maxRssKiB + 16 * 1024) << "memory in KiB";
  }
  // Just below the bounds both read, for the viewer's longest recipe: the text bound in a
  // compressed chunk, the zooms on the command line.
  const RunResult atBound =
      run({"--from", withRecipe("ok.png", compressedTextChunk("apfel", "--depth 50 --z0 0," + std::string(262144 - 18, '0'))),
           "--raw", file("ok.raw").string()});
  EXPECT_EQ(atBound.status, 0) << atBound.err.substr(0, 300);
  std::vector<std::string> args{"--depth", "0", "--z0", "0,0", "--raw", file("z.raw").string()};
  for (int i = 0; i <= 10000; ++i) args.insert(args.end(), {"--zoom", "1,2,3,4"});
  const RunResult tooMany = run(args);
  EXPECT_EQ(tooMany.status, 2);
  EXPECT_NE(tooMany.err.find(zoomsBound), std::string::npos) << tooMany.err.substr(0, 300);
  EXPECT_FALSE(fs::exists(file("z.raw")));
}

}  // namespace
