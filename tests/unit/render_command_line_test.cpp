// apfel-render's command line: what the options set, what ends the tool at once, and every
// bad argument refused with the one line that says what is wrong and status 2, before
// anything is computed or written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "apfel_version.h"
#include "fractal/kernel_registry.h"
#include "output/picture_file.h"
#include "output/recipe.h"
#include "render/render_options.h"
#include "tests/support/file_contents.h"
#include "tests/support/foreign_png.h"
#include "tests/support/png_chunks.h"
#include "tests/support/temp_folder.h"

namespace apfel {
namespace {

namespace fs = std::filesystem;

struct Parsed {
  std::optional<int> status;
  RenderOptions options;
  std::string out, err;
};

Parsed parse(std::vector<std::string> args) {
  args.insert(args.begin(), "apfel-render");
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  Parsed parsed;
  std::ostringstream out, err;
  parsed.status = parseCommandLine(static_cast<int>(argv.size()), argv.data(), parsed.options, out, err);
  parsed.out = out.str();
  parsed.err = err.str();
  return parsed;
}

std::string shown(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& arg : args) text += " '" + arg + "'";
  return text;
}

// "@" in an argument or a message stands for the test's folder.
std::string placed(std::string text, const std::string& folder) {
  for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + folder.size())) {
    text.replace(at, 1, folder);
  }
  return text;
}

// A picture as the programs write it, with its recipe.
void writeProgramsPng(const fs::path& path, const Recipe& recipe) {
  const View view = firstView({});
  const std::vector<TextChunk> chunks = recipeChunks(recipe, view);
  const std::unique_ptr<PictureFile> png = createPng(path, 640, 480, chunks);
  const std::array<uint8_t, 640> row{};
  for (int y = 0; y < 480; ++y) png->writeRow(row);
  png->commit();
}

// A folder of the files the arguments name: pictures with and without a recipe, a frames
// folder in use, links and a pipe.
class RenderCommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp_.path().empty());
    const fs::path& dir = temp_.path();
    folder_ = dir.string();
    writeProgramsPng(dir / "good.png", Recipe{50, {}, {}, 1, {}});
    writeProgramsPng(dir / "zoomed.png", Recipe{40, {}, {{100, 60, 419, 300}}, 2, {}});
    std::string damaged = testing::fileContents(dir / "good.png");
    const std::size_t recipe = damaged.find("--depth 50");
    ASSERT_NE(recipe, std::string::npos);
    damaged[recipe + 8] = '6';  // its checksum no longer matches
    std::ofstream(dir / "damaged.png", std::ios::binary) << damaged;
    std::ofstream(dir / "text.png") << "--depth 50 --z0 0,0\n";
    using TextChunks = std::vector<std::pair<std::string, std::string>>;
    for (const auto& [name, text] : std::vector<std::pair<std::string, TextChunks>>{
             {"plain.png", {}},
             {"other.png", {{"Software", "another program"}, {"Comment", "--depth 50 --z0 0,0"}}},
             {"short.png", {{"apfel", "--depth 50 --z0 1"}}},
             {"off.png", {{"apfel", "--depth 50 --z0 0,0 --zoom 640,0,0,0"}}},
             {"order.png", {{"apfel", "--z0 0,0 --depth 50"}}},
             {"extra.png", {{"apfel", "--depth 50 --z0 0,0 --png x.png"}}},
             {"blanks.png", {{"apfel", "--depth 50  --z0 0,0"}}},
             {"scale.png", {{"apfel", "--depth 50 --z0 0,0 --scale 17"}}},
         }) {
      ASSERT_TRUE(testing::writeForeignPng(dir / name, text)) << name;
    }
    placeRecipes(dir);
    fs::create_directory(dir / "full");
    std::ofstream(dir / "full" / "frame-00001.png") << "a frame of another movie";
    ASSERT_EQ(mkfifo((dir / "pipe.mkv").c_str(), 0600), 0);
    std::ofstream(dir / "x") << "before";
    fs::create_symlink("x", dir / "y");
    fs::create_hard_link(dir / "x", dir / "h");
    fs::create_symlink("new.raw", dir / "d");
    fs::create_directory(dir / "sub");
    fs::create_symlink("f/frame-00002.png", dir / "l.mp4");
    fs::create_symlink("f", dir / "folder.mkv");
    fs::create_symlink("sub", dir / "s");
    before_ = temp_.names();
  }

  // zoomed.png's chunks with its recipe moved, compressed, repeated or damaged: where a PNG
  // may hold it (before or after the image data; tEXt, zTXt or iTXt, compressed or not;
  // the first recipe chunk wins) and where it is damaged or missing.
  static void placeRecipes(const fs::path& dir) {
    using testing::compressedTextChunk;
    using testing::internationalTextChunk;
    using testing::PngChunk;
    using testing::textChunk;
    std::vector<PngChunk> bare;
    for (const PngChunk& chunk : testing::readChunks(dir / "zoomed.png")) {
      if (!(chunk.type == "tEXt" && chunk.data.starts_with(std::string("apfel") + '\0'))) bare.push_back(chunk);
    }
    const auto firstData = static_cast<std::ptrdiff_t>(
        std::find_if(bare.begin(), bare.end(), [](const PngChunk& c) { return c.type == "IDAT"; }) - bare.begin());
    const auto end = static_cast<std::ptrdiff_t>(bare.size()) - 1;  // IEND
    const auto place = [&](const char* name, std::vector<std::pair<std::ptrdiff_t, PngChunk>> inserts) {
      std::vector<PngChunk> chunks = bare;
      // From the back, so that each position counts in the picture's own chunks.
      for (auto it = inserts.rbegin(); it != inserts.rend(); ++it) {
        chunks.insert(chunks.begin() + it->first, it->second);
      }
      testing::writeChunks(dir / name, chunks);
    };
    const std::string recipe = kPlacedRecipe;
    const std::string other = "--depth 40 --z0 0,0 --zoom 0,0,639,479";
    place("after.png", {{end, textChunk("apfel", recipe)}});
    place("zbefore.png", {{firstData, compressedTextChunk("apfel", recipe)}});
    place("zafter.png", {{end, compressedTextChunk("apfel", recipe)}});
    place("ibefore.png", {{firstData, internationalTextChunk("apfel", recipe, false)}});
    place("iafter.png", {{end, internationalTextChunk("apfel", recipe, true)}});
    // Chunks of other keys and other programs' chunks around it change nothing.
    place("first.png", {{firstData, textChunk("Comment", other)},
                        {firstData, internationalTextChunk("apfel", recipe, true)},
                        {end, textChunk("apfel", other)}});
    place("firstafter.png", {{end, PngChunk{"tIME", std::string(7, '\1')}}, {end, textChunk("apfel", recipe)},
                             {end, compressedTextChunk("apfel", other)}});
    PngChunk damaged = textChunk("apfel", recipe);
    damaged.damaged = true;
    PngChunk badStream = compressedTextChunk("apfel", recipe);
    badStream.data[badStream.data.size() / 2] ^= 0x55;
    place("chunkdamaged.png", {{end, damaged}, {end, textChunk("apfel", recipe)}});
    place("zdamaged.png", {{firstData, badStream}});
    place("none.png", {{end, textChunk("Comment", recipe)}});
  }
  static constexpr char kPlacedRecipe[] = "--depth 40 --z0 0,0 --zoom 100,60,419,300 --scale 2";

  Parsed parseHere(const std::vector<std::string>& args) const {
    std::vector<std::string> words;
    for (const std::string& arg : args) words.push_back(placed(arg, folder_));
    return parse(words);
  }
  std::string here(const std::string& text) const { return placed(text, folder_); }

  testing::TempFolder temp_{"apfel-render-options"};
  std::string folder_;
  std::vector<std::string> before_;  // the folder's names before any parse
};

// Every refusal of the command line: its exact line, then the pointer to --help, status 2,
// nothing on standard output, and no file made, changed or opened (a pipe would wait).
TEST_F(RenderCommandLine, BadArgumentsGetTheirOneLineAndAPointerToHelpAndStatus2) {
  const std::vector<std::string> picture = {"--depth", "1", "--z0", "0,0"};
  const std::vector<std::string> zoomed = {"--depth", "20", "--z0", "0,0", "--zoom", "100,60,419,300"};
  const struct {
    std::vector<std::string> recipe;  // put before the arguments
    std::vector<std::string> args;
    const char* message;  // after "apfel-render: "
  } cases[] = {
      // What a recipe is made of.
      {{}, {}, "--depth is required"},
      {{}, {"--depth", "50"}, "--z0 is required"},
      {{}, {"--z0", "0,0"}, "--depth is required"},
      {{}, {"--kernel", "reference", "--png", "@/p.png"}, "--depth is required"},
      {picture, {"--bogus"}, "The following argument was not expected: --bogus"},
      {picture, {"stray"}, "The following argument was not expected: stray"},
      {{}, {"--depth", "abc", "--z0", "0,0"}, "--depth: not in the dialogue's syntax: abc"},
      {{}, {"--depth", "32768", "--z0", "0,0"}, "--depth: value out of range: 32768"},
      {{}, {"--depth", "+-30", "--z0", "0,0"}, "--depth: not in the dialogue's syntax: +-30"},
      {{}, {"--depth", "50", "--z0", "1"}, "--z0: not in the dialogue's syntax: 1"},
      {{}, {"--depth", "50", "--z0", "1,2,3"}, "--z0: not in the dialogue's syntax: 1,2,3"},
      {{}, {"--depth", "50", "--z0", ""}, "--z0: not in the dialogue's syntax: "},
      {{}, {"--depth", "50", "--z0", "1E39,0"}, "--z0: value out of range: 1E39,0"},
      // How the rows are computed.
      {picture, {"--threads", "0"}, "--threads: at least one thread: 0"},
      {picture, {"--threads", "-3"}, "--threads: at least one thread: -3"},
      {picture, {"--threads", "two"}, "--threads: not a whole number: two"},
      {picture, {"--threads", "1.5"}, "--threads: not a whole number: 1.5"},
      {picture, {"--threads", "++2"}, "--threads: not a whole number: ++2"},
      {picture, {"--threads", "+"}, "--threads: not a whole number: +"},
      {picture, {"--threads", "+-2"}, "--threads: not a whole number: +-2"},
      {picture, {"--threads", "2x"}, "--threads: not a whole number: 2x"},
      {picture, {"--kernel", "fastest"}, "--kernel: no such kernel: fastest (--kernel list shows them)"},
      {picture, {"--kernel", ""}, "--kernel: no such kernel:  (--kernel list shows them)"},
      {picture, {"--kernel"}, "--kernel: 1 required NAME missing"},
      // Zoom frames off the screen or malformed.
      {picture, {"--zoom", "640,0,0,0"}, "--zoom: corner off the screen: 640,0,0,0"},
      {picture, {"--zoom", "0,480,0,0"}, "--zoom: corner off the screen: 0,480,0,0"},
      {picture, {"--zoom", "0,0,-1,0"}, "--zoom: corner off the screen: 0,0,-1,0"},
      {picture, {"--zoom", "1,2,3"}, "--zoom: not X1,Y1,X2,Y2: 1,2,3"},
      {picture, {"--zoom", "1,2,3,4,"}, "--zoom: not X1,Y1,X2,Y2: 1,2,3,4,"},
      {picture, {"--zoom", "1,2,3,4,5"}, "--zoom: not X1,Y1,X2,Y2: 1,2,3,4,5"},
      {picture, {"--zoom", "1, 2,3,4"}, "--zoom: not X1,Y1,X2,Y2: 1, 2,3,4"},
      {picture, {"--zoom", "a,b,c,d"}, "--zoom: not X1,Y1,X2,Y2: a,b,c,d"},
      {picture, {"--zoom", ""}, "--zoom: not X1,Y1,X2,Y2: "},
      {picture, {"--zoom"}, "--zoom: 1 required X1,Y1,X2,Y2 missing"},
      {picture, {"--zoom", "1,2,3,4", "5,6,7,8"}, "The following argument was not expected: 5,6,7,8"},
      {picture, {"--zoom", "++1,2,3,4"}, "--zoom: not X1,Y1,X2,Y2: ++1,2,3,4"},
      {picture, {"--zoom", "+-1,2,3,4"}, "--zoom: not X1,Y1,X2,Y2: +-1,2,3,4"},
      {picture, {"--zoom", "-+1,2,3,4"}, "--zoom: not X1,Y1,X2,Y2: -+1,2,3,4"},
      {picture, {"--zoom", "+ 1,2,3,4"}, "--zoom: not X1,Y1,X2,Y2: + 1,2,3,4"},
      {picture, {"--zoom", "+,2,3,4"}, "--zoom: not X1,Y1,X2,Y2: +,2,3,4"},
      {picture, {"--zoom", "1,2,3,+"}, "--zoom: not X1,Y1,X2,Y2: 1,2,3,+"},
      // Windows, and a start given twice.
      {{"--depth", "5", "--z0", "0,0"}, {"--window", "1,0,0"}, "--window: xMin beyond xMax: 1,0,0"},
      {{"--depth", "5", "--z0", "0,0"}, {"--window", "0x1.0000001p0,2,0"},
       "--window: not XMIN,XMAX,YMAX of binary32 values: 0x1.0000001p0,2,0"},
      {{}, {"--from", "@/good.png", "--window", "0,1,1"}, "--from excludes --window"},
      {{}, {"--from", "@/good.png", "--depth", "50"}, "--depth excludes --from"},
      {{}, {"--from", "@/good.png", "--z0", "0,0"}, "--z0 excludes --from"},
      // Scales outside 1 to 16.
      {picture, {"--scale", "0"}, "--scale: not a scale from 1 to 16: 0"},
      {picture, {"--scale", "17"}, "--scale: not a scale from 1 to 16: 17"},
      {picture, {"--scale", "-2"}, "--scale: not a scale from 1 to 16: -2"},
      {picture, {"--scale", "2.0"}, "--scale: not a scale from 1 to 16: 2.0"},
      {picture, {"--scale", ""}, "--scale: not a scale from 1 to 16: "},
      {picture, {"--scale", "x"}, "--scale: not a scale from 1 to 16: x"},
      {picture, {"--scale", "++2"}, "--scale: not a scale from 1 to 16: ++2"},
      // Recipes that are not there or not intact.
      {{}, {"--from", "@/plain.png"}, "--from: @/plain.png holds no recipe of a picture"},
      {{}, {"--from", "@/other.png"}, "--from: @/other.png holds no recipe of a picture"},
      {{}, {"--from", "@/short.png"}, "--from: --z0 not as the dialogue takes it: 1"},
      {{}, {"--from", "@/off.png"}, "--from: corner off the screen: 640,0,0,0"},
      {{}, {"--from", "@/order.png"}, "--from: not \"--depth D --z0 RE,IM\" followed by zooms: --z0 0,0 --depth 50"},
      {{}, {"--from", "@/extra.png"}, "--from: not a --zoom: --png"},
      {{}, {"--from", "@/blanks.png"}, "--from: not \"--depth D --z0 RE,IM\" followed by zooms: --depth 50  --z0 0,0"},
      {{}, {"--from", "@/scale.png"}, "--from: not a scale from 1 to 16: 17"},
      {{}, {"--from", "@/damaged.png"}, "--from: the recipe in @/damaged.png is damaged: its checksum does not match"},
      {{}, {"--from", "@/text.png"}, "--from: @/text.png is no PNG file"},
      {{}, {"--from", "@/chunkdamaged.png"},
       "--from: the recipe in @/chunkdamaged.png is damaged: its checksum does not match"},
      {{}, {"--from", "@/zdamaged.png"},
       "--from: the recipe in @/zdamaged.png is damaged: its compressed text does not inflate"},
      {{}, {"--from", "@/none.png"}, "--from: @/none.png holds no recipe of a picture"},
      {{}, {"--from", "@/missing.png"}, "--from: cannot read @/missing.png: No such file or directory"},
      // Output files.
      {picture, {"--png"}, "--png: 1 required FILE missing"},
      {picture, {"--png", ""}, "--png: an empty file name"},
      {picture, {"--raw", ""}, "--raw: an empty file name"},
      {picture, {"--raw", "", "--png", "@/p.png"}, "--raw: an empty file name"},
      {picture, {"--png", "@/p.png", "--raw", ""}, "--raw: an empty file name"},
      {picture, {"--png", "-", "--raw", "-"},
       "--raw: standard output takes one picture file, the PNG already goes there"},
      // Two outputs of one file, compared as files: through links, hard links and "..",
      // also before the file exists.
      {picture, {"--png", "@/x", "--raw", "@/x"}, "--png @/x and --raw @/x name the same file"},
      {picture, {"--png", "@/y", "--raw", "@/x"}, "--png @/y and --raw @/x name the same file"},
      {picture, {"--raw", "@/x", "--png", "@/h"}, "--png @/h and --raw @/x name the same file"},
      {picture, {"--png", "@/d", "--raw", "@/new.raw"}, "--png @/d and --raw @/new.raw name the same file"},
      {picture, {"--png", "@/new.png", "--raw", "@/sub/../new.png"},
       "--png @/new.png and --raw @/sub/../new.png name the same file"},
      {picture, {"--png", "@/s/p", "--raw", "@/sub/p"}, "--png @/s/p and --raw @/sub/p name the same file"},
      {zoomed, {"--movie", "@/l.mp4", "--frames", "@/f"},
       "--movie @/l.mp4 and --frames @/f name the same file (the folder or one of its frames)"},
      {zoomed, {"--movie", "@/folder.mkv", "--frames", "@/f"},
       "--movie @/folder.mkv and --frames @/f name the same file (the folder or one of its frames)"},
      // Movies.
      {zoomed, {"--movie", "@/m.avi"}, "--movie: not a movie ending in .mp4 or .mkv: @/m.avi"},
      {zoomed, {"--movie", "-"}, "--movie: not a movie ending in .mp4 or .mkv: -"},
      {zoomed, {"--movie", "@/pipe.mkv"},
       "--movie: a movie is written last at its start: to a regular file, not to @/pipe.mkv"},
      {zoomed, {"--movie", ""}, "--movie: an empty file name"},
      {zoomed, {"--frames", ""}, "--frames: an empty folder name"},
      {{"--depth", "20", "--z0", "0,0"}, {"--frames", "@/m"},
       "--frames: a recipe without a zoom: nothing to move through"},
      {zoomed, {"--frames", "@/full"}, "--frames: @/full holds frames of a movie already"},
      {zoomed, {"--frames", "@/m", "--fps", "0"}, "--fps: not a frame rate from 1 to 120: 0"},
      {zoomed, {"--frames", "@/m", "--fps", "121"}, "--fps: not a frame rate from 1 to 120: 121"},
      {zoomed, {"--frames", "@/m", "--seconds", "0"}, "--seconds: not a length above 0 and up to 3600 seconds: 0"},
      {zoomed, {"--frames", "@/m", "--seconds", "3601"},
       "--seconds: not a length above 0 and up to 3600 seconds: 3601"},
      {zoomed, {"--frames", "@/m", "--png", "@/p.png"},
       "--frames: a movie is written instead of the last picture's files"},
      {zoomed, {"--fps", "10"}, "--fps: goes with --movie or --frames"},
      {zoomed, {"--reverse"}, "--reverse: goes with --movie or --frames"},
      // More macroblocks a frame than any H.264 level holds, with each pixel doubled (an
      // .mkv takes them); --scale 5 is the largest an .mp4 holds.
      {zoomed, {"--movie", "@/m.mp4", "--scale", "16"},
       "--movie: no H.264 level holds 10240 x 7680 frames (20480 x 15360 in an .mp4, each pixel doubled) at "
       "30 a second: write an .mkv, or take a smaller --scale or --fps"},
      {zoomed, {"--movie", "@/m.mp4", "--scale", "6"},
       "--movie: no H.264 level holds 3840 x 2880 frames (7680 x 5760 in an .mp4, each pixel doubled) at 30 "
       "a second: write an .mkv, or take a smaller --scale or --fps"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.recipe;
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(shown(args));
    const Parsed parsed = parseHere(args);
    EXPECT_EQ(parsed.status, kExitUsage);
    EXPECT_EQ(parsed.out, "");
    EXPECT_EQ(parsed.err, "apfel-render: " + here(c.message) + "\napfel-render --help lists the options.\n");
    EXPECT_EQ(temp_.names(), before_);
  }
}

// What the options set: the recipe (from a PNG's too, with zooms and a scale after it),
// how the rows are computed, and where the pictures or the movie go. Whole numbers take a
// sign as the dialogue's do.
TEST_F(RenderCommandLine, OptionsSetTheRecipeTheComputingAndTheOutputs) {
  const struct {
    std::vector<std::string> args;
    const char* recipe;  // as the recipe chunk holds it
    int threads;  // 0: one per core
    const char* kernel;
    std::vector<std::string> outputs;  // --png, --raw, --movie, --frames as given
    MovieTiming timing;
  } cases[] = {
      {{"--depth", "30", "--z0", "0.5,-0.25"}, "--depth 30 --z0 0.5,-0.25", 0, "auto", {"", "", "", ""}, {}},
      {{"--depth", "+30", "--z0", "+0,+0", "--zoom", "+100,+60,+419,+300", "--threads", "+2", "--scale", "+1"},
       "--depth 30 --z0 0,0 --zoom 100,60,419,300", 2, "auto", {"", "", "", ""}, {}},
      {{"--depth", "30", "--z0", "0,0", "--zoom", "-0,+0,419,300", "--zoom", "419,300,100,60", "--kernel", "reference"},
       "--depth 30 --z0 0,0 --zoom 0,0,419,300 --zoom 419,300,100,60", 0, "reference", {"", "", "", ""}, {}},
      {{"--depth", "5", "--z0", "0,0", "--window", "-0x1.d66664p-1,2,0.5", "--zoom", "1,2,3,4", "--scale", "16"},
       "--depth 5 --z0 0,0 --window -0.9187499,2,0.5 --zoom 1,2,3,4 --scale 16", 0, "auto", {"", "", "", ""}, {}},
      {{"--from", "@/good.png", "--png", "-", "--raw", "@/p.raw"}, "--depth 50 --z0 0,0", 0, "auto",
       {"-", "@/p.raw", "", ""}, {}},
      // Zooms after --from follow the recipe's; a scale after it replaces the recipe's.
      {{"--zoom", "1,2,300,200", "--from", "@/zoomed.png"},
       "--depth 40 --z0 0,0 --zoom 100,60,419,300 --zoom 1,2,300,200 --scale 2", 0, "auto", {"", "", "", ""}, {}},
      {{"--from", "@/zoomed.png", "--scale", "1", "--threads", "7"}, "--depth 40 --z0 0,0 --zoom 100,60,419,300", 7,
       "auto", {"", "", "", ""}, {}},
      // A movie beside the frames, not one of them.
      {{"--depth", "20", "--z0", "0,0", "--zoom", "100,60,419,300", "--fps", "2", "--seconds", "1.5", "--reverse",
        "--movie", "@/s/frame-00007.png.mkv", "--frames", "@/sub"},
       "--depth 20 --z0 0,0 --zoom 100,60,419,300", 0, "auto", {"", "", "@/s/frame-00007.png.mkv", "@/sub"},
       {2, 1.5, true}},
      {{"--depth", "20", "--z0", "0,0", "--zoom", "100,60,419,300", "--movie", "@/m.mp4", "--scale", "5"},
       "--depth 20 --z0 0,0 --zoom 100,60,419,300 --scale 5", 0, "auto", {"", "", "@/m.mp4", ""}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(shown(c.args));
    const Parsed parsed = parseHere(c.args);
    ASSERT_EQ(parsed.status, std::nullopt) << parsed.err;
    EXPECT_EQ(parsed.out + parsed.err, "");
    EXPECT_EQ(recipeArguments(parsed.options.recipe), c.recipe);
    EXPECT_EQ(parsed.options.compute.threads, c.threads == 0 ? defaultThreadCount() : c.threads);
    EXPECT_EQ(parsed.options.compute.kernel, findKernel(c.kernel));
    const RenderOptions& o = parsed.options;
    std::vector<std::string> outputs;
    for (const std::string& output : c.outputs) outputs.push_back(here(output));
    EXPECT_EQ((std::vector<std::string>{o.pngPath, o.rawPath, o.moviePath, o.framesFolder}), outputs);
    EXPECT_EQ(o.timing.framesPerSecond, c.timing.framesPerSecond);
    EXPECT_EQ(o.timing.seconds, c.timing.seconds);
    EXPECT_EQ(o.timing.reverse, c.timing.reverse);
    EXPECT_FALSE(o.showTime);
  }
  EXPECT_TRUE(parse({"--depth", "1", "--z0", "0,0", "--time"}).options.showTime);
  EXPECT_EQ(temp_.names(), before_);
}

// The recipe of a picture is read wherever a PNG may hold it: before or after the image
// data, as tEXt, zTXt or iTXt (compressed or not); the first recipe chunk wins.
TEST_F(RenderCommandLine, FromFindsTheRecipeWhereverThePngHoldsIt) {
  const Recipe expected = parseRecipeArguments(kPlacedRecipe);
  for (const char* name :
       {"zoomed.png", "after.png", "zbefore.png", "zafter.png", "ibefore.png", "iafter.png", "first.png",
        "firstafter.png"}) {
    SCOPED_TRACE(name);
    const Parsed parsed = parseHere({"--from", std::string("@/") + name});
    ASSERT_EQ(parsed.status, std::nullopt) << parsed.err;
    EXPECT_EQ(recipeArguments(parsed.options.recipe), recipeArguments(expected));
  }
}

// Recipes and arguments written to take over the terminal that shows the message: each is
// refused, and the line shows no byte a terminal would act on (only printable ASCII), its
// control characters escaped, cut before it grows long.
TEST_F(RenderCommandLine, MessagesShowInputWithItsControlCharactersEscaped) {
  const std::string attack = "\x1b]0;PWNED\a\x1b[2J\x1b[31mOWNED\xc2\x9b" "2J\x9b" "2J\x7f";
  const auto recipePng = [this](const char* name, const std::string& recipe) {
    EXPECT_TRUE(testing::writeForeignPng(temp_.path() / name, {{"apfel", recipe}}));
    return (temp_.path() / name).string();
  };
  const std::vector<std::vector<std::string>> cases = {
      {"--from", recipePng("z0.png", "--depth 50 --z0 " + attack)},
      {"--from", recipePng("depth.png", "--depth " + attack + " --z0 0,0")},
      {"--from", recipePng("zoom.png", "--depth 50 --z0 0,0 --zoom " + attack)},
      {"--from", recipePng("word.png", "--depth 50 --z0 0,0 " + attack + " 1")},
      {"--from", recipePng("start.png", attack)},
      {"--from", here("@/missing") + attack},
      {"--depth", "50", "--z0", attack},
      {"--depth", attack, "--z0", "0,0"},
      {"--depth", "50", "--z0", "0,0", "--zoom", attack},
      {"--depth", "50", "--z0", "0,0", "--threads", attack},
      {"--depth", "50", "--z0", "0,0", "--kernel", attack},
      {"--depth", "50", "--z0", "0,0", "--scale", attack},
      {"--depth", "50", "--z0", "0,0", attack},
      {"--depth", "50", "--z0", "0,0", "--" + attack},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    const Parsed parsed = parse(cases[i]);
    EXPECT_EQ(parsed.status, kExitUsage);
    const std::size_t lineEnd = parsed.err.find('\n');
    ASSERT_NE(lineEnd, std::string::npos) << parsed.err;
    EXPECT_EQ(parsed.err.substr(lineEnd + 1), "apfel-render --help lists the options.\n");
    EXPECT_LE(lineEnd, 240u) << parsed.err;
    for (const char byte : parsed.err.substr(0, lineEnd)) {
      const auto code = static_cast<unsigned char>(byte);
      ASSERT_TRUE(code >= 0x20 && code < 0x7f) << "byte " << int{code} << " in " << parsed.err;
    }
    EXPECT_NE(parsed.err.find("\\x1b"), std::string::npos) << parsed.err;
  }
}

// A kernel built for an instruction set this processor lacks is a bad argument that names
// what is missing.
TEST(RenderCommandLineKernels, AKernelTheProcessorCannotRunIsABadArgumentNamingWhatItLacks) {
  int tried = 0;
  for (const KernelInfo& kernel : compiledKernels()) {
    if (kernel.lacking == nullptr) continue;
    ++tried;
    const Parsed parsed = parse({"--depth", "50", "--z0", "0,0", "--kernel", kernel.name});
    EXPECT_EQ(parsed.status, kExitUsage) << kernel.name;
    EXPECT_EQ(parsed.err, std::string("apfel-render: --kernel: this processor cannot run ") + kernel.name +
                              ": it lacks " + kernel.lacking + "\napfel-render --help lists the options.\n");
  }
  if (tried == 0) GTEST_SKIP() << "this processor runs every kernel of the build";
}

// --kernel list: one kernel a line, the reference first, each name once, the one "auto"
// picks marked (the best this processor runs, with cycle detection: the last such line,
// its -nocycle twin after it), those the processor cannot run marked with what they lack.
TEST(RenderCommandLineKernels, KernelListNamesOneKernelALineReferenceFirstAndMarksAuto) {
  const Parsed parsed = parse({"--kernel", "list"});
  ASSERT_EQ(parsed.status, kExitOk);
  EXPECT_EQ(parsed.err, "");
  struct Listed {
    std::string name, marks;
  };
  std::vector<Listed> kernels;
  std::istringstream lines(parsed.out);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t end = line.find(' ');
    kernels.push_back({line.substr(0, end), end == std::string::npos ? "" : line.substr(end)});
  }
  ASSERT_GE(kernels.size(), 3u) << "the reference and at least one fast kernel with and without cycle detection";
  EXPECT_TRUE(parsed.out.ends_with('\n'));
  EXPECT_EQ(kernels[0].name, "reference");
  EXPECT_EQ(kernels[0].marks, "");
  const auto runsHere = [](const Listed& kernel) {
    return kernel.marks.find("not on this processor") == std::string::npos;
  };
  int autos = 0;
  for (std::size_t i = 0; i < kernels.size(); ++i) {
    const Listed& kernel = kernels[i];
    SCOPED_TRACE(kernel.name);
    EXPECT_TRUE(!kernel.name.empty() && kernel.name.find('\t') == std::string::npos);
    EXPECT_NE(kernel.name, "auto");
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(kernel.name, kernels[j].name);
    if (kernel.marks == "  (auto)") {
      ++autos;
      EXPECT_FALSE(kernel.name.ends_with("-nocycle"));
      ASSERT_LT(i + 1, kernels.size());
      EXPECT_EQ(kernels[i + 1].name, kernel.name + "-nocycle");
      for (std::size_t j = i + 2; j < kernels.size(); ++j) EXPECT_FALSE(runsHere(kernels[j])) << kernels[j].name;
    } else if (!runsHere(kernel)) {
      EXPECT_NE(kernel.marks.find("lacks"), std::string::npos) << kernel.marks;
    } else {
      EXPECT_EQ(kernel.marks, "");
    }
  }
  EXPECT_EQ(autos, 1);
  EXPECT_TRUE(kernels.back().name.ends_with("-nocycle"));
  // With other options given, the list is all that happens.
  EXPECT_EQ(parse({"--depth", "50", "--z0", "0,0", "--kernel", "list", "--raw", "x.raw"}).out, parsed.out);
}

// --help lists every option with its range, and the movie's bounds below them; --version
// is the build's number. Neither needs anything to render.
TEST(RenderCommandLineHelp, HelpGivesEachOptionsRangeAndVersionTheBuildsNumber) {
  const Parsed help = parse({"--help"});
  ASSERT_EQ(help.status, kExitOk);
  EXPECT_EQ(help.err, "");
  const struct {
    const char* option;
    const char* range;
  } cases[] = {
      {"--depth", "-32768 to 32767"},
      {"--z0", "binary32 values"},
      {"--zoom", "columns 0 to 639, rows 0 to 479"},
      {"--zoom", "at most 10000 zooms"},
      {"--scale", "(1 to 16)"},
      {"--fps", "1 to 120, default 30"},
      {"--seconds", "above 0 and up to 3600"},
      {"--threads", "at least 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    const std::size_t at = help.out.find(std::string("  ") + c.option + " ");
    ASSERT_NE(at, std::string::npos);
    const std::string line = help.out.substr(at, help.out.find('\n', at) - at);
    EXPECT_NE(line.find(c.range), std::string::npos) << line;
  }
  for (const char* option : {"--from", "--window", "--png", "--raw", "--movie", "--frames", "--reverse", "--kernel",
                             "--time", "--version"}) {
    EXPECT_NE(help.out.find(std::string("  ") + option + " "), std::string::npos) << option;
  }
  EXPECT_NE(help.out.find("A movie lasts at most 3600 seconds, holds at most 432000 frames at --scale 1"),
            std::string::npos);
  const Parsed version = parse({"--version"});
  EXPECT_EQ(version.status, kExitOk);
  EXPECT_EQ(version.out, std::string("apfel-render ") + kVersion + "\n");
  EXPECT_EQ(version.err, "");
}

}  // namespace
}  // namespace apfel
