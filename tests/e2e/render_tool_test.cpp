// apfel-render run as a program: exit statuses, the printed window, and the PNG read back
// with libpng against the raw palette indices.
#include <fcntl.h>
#include <signal.h>
#include <gtest/gtest.h>
#include <png.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "apfel_version.h"
#include "platform/palette.h"
#include "tests/support/png_chunks.h"
#include "tests/support/png_reading.h"
#include "tests/support/movie_reading.h"
#include "tests/support/temp_folder.h"
#include "tests/support/x87_oracle.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using apfel::testing::loadPng;
using apfel::testing::PngContents;
using apfel::testing::pngText;
using apfel::testing::readPng;

constexpr std::size_t kPixels = 640 * 480;

struct RunResult {
  int status = -1;  // exit status; -1 when the process did not exit normally
  int signal = 0;   // the signal that ended it
  std::string out;
  std::string err;
  long maxRssKiB = 0;  // the most memory the process held
};

std::string readFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream contents;
  contents << file.rdbuf();
  return contents.str();
}

// A 640 x 480 indexed PNG as another program writes it, with these text chunks.
bool writeForeignPng(std::FILE* file, const std::vector<std::pair<std::string, std::string>>& text) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, 640, 480, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::array<png_color, 16> palette{};
  png_set_PLTE(png, info, palette.data(), 16);
  std::array<png_text, 4> chunks{};
  for (std::size_t i = 0; i < text.size() && i < chunks.size(); ++i) {
    chunks[i].compression = PNG_TEXT_COMPRESSION_NONE;
    chunks[i].key = const_cast<char*>(text[i].first.c_str());
    chunks[i].text = const_cast<char*>(text[i].second.c_str());
  }
  png_set_text(png, info, chunks.data(), static_cast<int>(std::min(text.size(), chunks.size())));
  png_write_info(png, info);
  std::array<uint8_t, 640> row{};
  for (int y = 0; y < 480; ++y) png_write_row(png, row.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

class RenderTool : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.path().empty());
    dir_ = folder_.path();
  }

  fs::path file(const char* name) const { return dir_ / name; }

  // Starts the tool with stdin on /dev/null, stdout and stderr into files; stderr goes to
  // errFd instead when one is given. Returns 0 when the process cannot be started.
  pid_t start(const std::vector<std::string>& args, int errFd = -1) const {
    std::vector<std::string> words = wrapper;
    if (*APFEL_EMULATOR != '\0') words.push_back(APFEL_EMULATOR);
    words.push_back(APFEL_RENDER_BINARY);
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const std::string outPath = file("stdout").string();
    const std::string errPath = file("stderr").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (errFd >= 0) {
      std::error_code ignored;
      fs::remove(errPath, ignored);
      posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    } else {
      posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      ADD_FAILURE() << "cannot start " << argv[0];
      return 0;
    }
    return pid;
  }

  RunResult finish(pid_t pid) const {
    RunResult result;
    if (pid == 0) return result;
    int wstatus = 0;
    rusage usage{};
    wait4(pid, &wstatus, 0, &usage);
    if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
    if (WIFSIGNALED(wstatus)) result.signal = WTERMSIG(wstatus);
    result.maxRssKiB = usage.ru_maxrss;
    result.out = readFile(file("stdout"));
    result.err = readFile(file("stderr"));
    return result;
  }

  RunResult run(const std::vector<std::string>& args) const { return finish(start(args)); }

  // Words put before the tool's path (and the emulator's, in a build for another
  // processor): a program that starts it.
  std::vector<std::string> wrapper;
  apfel::testing::TempFolder folder_{"apfel-render-test"};
  fs::path dir_;
};

// What is wrong in one line, then one line that points to --help: nothing else.
void expectOneLineAndHelp(const std::string& err) {
  const std::size_t lineEnd = err.find('\n');
  ASSERT_NE(lineEnd, std::string::npos) << err;
  EXPECT_EQ(err.rfind("apfel-render: ", 0), 0u) << err;
  EXPECT_EQ(err.substr(lineEnd + 1), "apfel-render --help lists the options.\n") << err;
}

TEST_F(RenderTool, BadArgumentsGetOneLineAndAPointerToHelpAndStatus2) {
  const std::vector<std::vector<std::string>> cases = {
      {},                                             // both required options missing
      {"--depth", "50"},                              // no z0
      {"--z0", "0,0"},                                // no depth
      {"--depth", "50", "--z0", "0,0", "--bogus"},    // unknown option
      {"--depth", "50", "--z0", "0,0", "stray"},      // no positional arguments
      {"--depth", "abc", "--z0", "0,0"},              // "Redo from start" at the first prompt
      {"--depth", "32768", "--z0", "0,0"},            // "Overflow" at the first prompt
      {"--depth", "50", "--z0", "1"},                 // one number where two are asked
      {"--depth", "50", "--z0", "1,2,3"},             // three numbers
      {"--depth", "50", "--z0", ""},                  // an empty line at the second prompt
      {"--depth", "50", "--z0", "1E39,0"},            // beyond binary32
      {"--depth", "50", "--z0", "0,0", "--png"},      // option without its file
      {"--depth", "50", "--z0", "0,0", "--threads", "0"},
      {"--depth", "50", "--z0", "0,0", "--threads", "-3"},
      {"--depth", "50", "--z0", "0,0", "--threads", "two"},
      {"--depth", "50", "--z0", "0,0", "--threads", "1.5"},
      {"--depth", "50", "--z0", "0,0", "--kernel", "fastest"},  // no such kernel
      {"--depth", "50", "--z0", "0,0", "--kernel", ""},
      {"--depth", "50", "--z0", "0,0", "--kernel"},
      {"--kernel", "reference"},                      // a kernel, but nothing to render
  };
  for (std::vector<std::string> args : cases) {
    std::string shown;
    for (const std::string& arg : args) shown += " '" + arg + "'";
    SCOPED_TRACE(shown);
    args.insert(args.end(), {"--png", file("bad.png").string()});
    const RunResult result = run(args);
    EXPECT_EQ(result.status, 2);
    expectOneLineAndHelp(result.err);
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(fs::exists(file("bad.png")));
  }
}

TEST_F(RenderTool, HelpListsTheOptions) {
  const RunResult result = run({"--help"});
  EXPECT_EQ(result.status, 0);
  for (const char* option :
       {"--depth", "--z0", "--zoom", "--png", "--raw", "--threads", "--kernel", "--time", "--version"}) {
    EXPECT_NE(result.out.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(result.err, "");
}

TEST_F(RenderTool, VersionIsTheBuildsNumber) {
  const RunResult result = run({"--version"});  // nothing to render needed
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, std::string("apfel-render ") + apfel::kVersion + "\n");
  EXPECT_EQ(result.err, "");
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

TEST_F(RenderTool, UnwritableOutputIsStatus1) {
  const RunResult result = run({"--depth", "1", "--z0", "0,0", "--png", file("missing/dir.png").string()});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("missing/dir.png"), std::string::npos) << result.err;
}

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

  const std::string raw = readFile(rawPath);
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
    EXPECT_EQ(readFile(file("u.raw")), std::string(kPixels, c.index));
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
    const std::string raw = readFile(file("z.raw"));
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

TEST_F(RenderTool, ZoomFramesOffTheScreenOrMalformedAreBadArguments) {
  const std::vector<std::vector<std::string>> cases = {
      {"--zoom", "640,0,0,0"}, {"--zoom", "0,480,0,0"}, {"--zoom", "0,0,-1,0"},  {"--zoom", "1,2,3"},
      {"--zoom", "1,2,3,4,"},  {"--zoom", "1,2,3,4,5"}, {"--zoom", "1, 2,3,4"}, {"--zoom", "a,b,c,d"},
      {"--zoom", ""},          {"--zoom"},              {"--zoom", "1,2,3,4", "5,6,7,8"},
  };
  for (std::vector<std::string> args : cases) {
    std::string shown;
    for (const std::string& arg : args) shown += " '" + arg + "'";
    SCOPED_TRACE(shown);
    args.insert(args.begin(), {"--depth", "1", "--z0", "0,0"});
    const RunResult result = run(args);
    EXPECT_EQ(result.status, 2);
    expectOneLineAndHelp(result.err);
    EXPECT_EQ(result.out, "");
  }
}

// The lines of a text that ends with a line end; an unterminated last line is kept too.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The lines of --kernel list: a name, then perhaps marks.
struct ListedKernel {
  std::string name;
  std::string marks;
};

std::vector<ListedKernel> listedKernels(const std::string& out) {
  std::vector<ListedKernel> kernels;
  for (const std::string& line : splitLines(out)) {
    const std::size_t end = line.find(' ');
    kernels.push_back({line.substr(0, end), end == std::string::npos ? "" : line.substr(end)});
  }
  return kernels;
}

bool runsHere(const ListedKernel& kernel) { return kernel.marks.find("not on this processor") == std::string::npos; }

TEST_F(RenderTool, KernelListNamesOneKernelALineReferenceFirstAndMarksAuto) {
  const RunResult result = run({"--kernel", "list"});  // nothing to render needed
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  ASSERT_FALSE(result.out.empty());
  EXPECT_EQ(result.out.back(), '\n');
  const std::vector<ListedKernel> kernels = listedKernels(result.out);
  ASSERT_GE(kernels.size(), 3u) << "the reference and at least one fast kernel with and without cycle detection";
  EXPECT_EQ(kernels[0].name, "reference");
  EXPECT_EQ(kernels[0].marks, "");
  int autos = 0;
  for (std::size_t i = 0; i < kernels.size(); ++i) {
    const ListedKernel& kernel = kernels[i];
    EXPECT_TRUE(!kernel.name.empty() && kernel.name.find('\t') == std::string::npos) << "'" << kernel.name << "'";
    EXPECT_NE(kernel.name, "auto");
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(kernel.name, kernels[j].name);
    if (kernel.marks == "  (auto)") {
      ++autos;
      // The best one this processor runs, with cycle detection: the last such line.
      EXPECT_FALSE(kernel.name.ends_with("-nocycle")) << kernel.name;
      ASSERT_LT(i + 1, kernels.size());
      EXPECT_EQ(kernels[i + 1].name, kernel.name + "-nocycle");
      for (std::size_t j = i + 2; j < kernels.size(); ++j) EXPECT_FALSE(runsHere(kernels[j])) << kernels[j].name;
    } else if (!runsHere(kernel)) {
      EXPECT_NE(kernel.marks.find("lacks"), std::string::npos) << kernel.marks;
    } else {
      EXPECT_EQ(kernel.marks, "") << kernel.name;
    }
  }
  EXPECT_EQ(autos, 1);
  EXPECT_EQ(kernels.back().name.ends_with("-nocycle"), true);
  // With other options given, the list is all that happens.
  EXPECT_EQ(run({"--depth", "50", "--z0", "0,0", "--kernel", "list", "--raw", file("l.raw").string()}).out,
            result.out);
  EXPECT_FALSE(fs::exists(file("l.raw")));
}

// A kernel built for an instruction set this processor lacks is a bad argument that names
// what is missing.
TEST_F(RenderTool, AKernelTheProcessorCannotRunIsABadArgument) {
  const RunResult list = run({"--kernel", "list"});
  ASSERT_EQ(list.status, 0);
  int tried = 0;
  for (const ListedKernel& kernel : listedKernels(list.out)) {
    if (runsHere(kernel)) continue;
    ++tried;
    const RunResult result = run({"--depth", "50", "--z0", "0,0", "--kernel", kernel.name, "--raw", file("x.raw").string()});
    EXPECT_EQ(result.status, 2) << kernel.name;
    EXPECT_NE(result.err.find("this processor cannot run " + kernel.name + ": it lacks"), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(file("x.raw")));
  }
  if (tried == 0) GTEST_SKIP() << "this processor runs every kernel of the build";
}

// Kernels and thread counts change the time taken, never a pixel nor the printed window:
// each picture against the reference kernel on one thread. Every kernel this processor runs
// is tried on several threads, and the way rows are shared out with the default kernel and
// the reference on 1, 2 and 7 threads.
TEST_F(RenderTool, EveryKernelAndThreadCountGivesTheSamePicture) {
  const RunResult list = run({"--kernel", "list"});
  ASSERT_EQ(list.status, 0);
  std::vector<std::pair<std::string, std::string>> computes = {{"auto", "1"}, {"auto", "2"}, {"reference", "2"}};
  for (const ListedKernel& kernel : listedKernels(list.out)) {
    if (runsHere(kernel)) computes.emplace_back(kernel.name, "7");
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
    const std::string referenceRaw = readFile(file("ref.raw"));
    ASSERT_EQ(referenceRaw.size(), kPixels);
    for (const auto& [kernel, threads] : computes) {
      SCOPED_TRACE(shown + " --kernel " + kernel + " --threads " + threads);
      args = picture;
      args.insert(args.end(), {"--kernel", kernel, "--threads", threads, "--raw", file("k.raw").string()});
      const RunResult result = run(args);
      ASSERT_EQ(result.status, 0) << result.err;
      EXPECT_EQ(result.out, reference.out);
      EXPECT_TRUE(readFile(file("k.raw")) == referenceRaw) << "the pictures differ";
    }
  }
}

TEST_F(RenderTool, TimeGoesToStandardErrorOnlyWhenAsked) {
  const std::vector<std::string> picture{"--depth", "20", "--z0", "0,0", "--zoom", "0,0,639,479"};
  const RunResult quiet = run(picture);
  ASSERT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "") << "no progress bar when standard error is a file";
  std::vector<std::string> args = picture;
  args.push_back("--time");
  const RunResult timed = run(args);
  ASSERT_EQ(timed.status, 0);
  EXPECT_TRUE(std::regex_match(timed.err, std::regex("render time: [0-9]+\\.[0-9]{3} s\n"))) << timed.err;
  EXPECT_EQ(timed.out, quiet.out);
}

// A pseudo-terminal in raw mode, so the bytes arrive as written.
struct Terminal {
  int master = -1;
  int slave = -1;
  ~Terminal() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
  bool open() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return false;
    const char* name = ptsname(master);
    if (name == nullptr) return false;
    slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios mode{};
    if (slave < 0 || tcgetattr(slave, &mode) != 0) return false;
    cfmakeraw(&mode);
    return tcsetattr(slave, TCSANOW, &mode) == 0;
  }
  // Everything written until the last writer closes its end (read then fails with EIO).
  std::string drain() {
    std::string text;
    std::array<char, 4096> buffer{};
    for (;;) {
      const ssize_t got = read(master, buffer.data(), buffer.size());
      if (got > 0) {
        text.append(buffer.data(), static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        return text;
      }
    }
  }
};

// The bar counts the rows of the picture being computed (the last; the ones before only
// lead to its window), 480 x N at scale N, and fits the terminal's width: each redraw returns to the line's
// start and is never wider than the terminal (it would wrap and leave a line behind).
TEST_F(RenderTool, ProgressBarOnATerminalFitsItsWidthEndsFullAndLeavesTheOutputAlone) {
  const struct {
    const char* scale;
    unsigned short columns;
    const char* last;
  } cases[] = {
      {"", 100, "picture 1/1 [########################################] 480/480 rows, 0:00 left"},
      {"3", 100, "picture 1/1 [########################################] 1440/1440 rows, 0:00 left"},
      {"3", 60, "picture 1/1 [###################] 1440/1440 rows, 0:00 left"},
      {"3", 30, "1/1 1440/1440 0:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.scale) + " at " + std::to_string(c.columns));
    std::vector<std::string> picture{"--depth", "100", "--z0", "0,0", "--zoom", "100,60,419,300", "--raw",
                                     file("t.raw").string()};
    if (*c.scale != '\0') picture.insert(picture.end(), {"--scale", c.scale});
    const RunResult plain = run(picture);
    ASSERT_EQ(plain.status, 0);
    const std::string plainRaw = readFile(file("t.raw"));

    Terminal terminal;
    ASSERT_TRUE(terminal.open());
    const winsize size{30, c.columns, 0, 0};
    ASSERT_EQ(ioctl(terminal.slave, TIOCSWINSZ, &size), 0);
    const pid_t pid = start(picture, terminal.slave);
    close(terminal.slave);
    terminal.slave = -1;
    const std::string bar = terminal.drain();
    const RunResult result = finish(pid);
    ASSERT_EQ(result.status, 0);
    EXPECT_EQ(result.out, plain.out);
    EXPECT_TRUE(readFile(file("t.raw")) == plainRaw);

    // The count never goes back; the last state is the last picture complete, and the
    // line is ended.
    ASSERT_FALSE(bar.empty());
    EXPECT_EQ(bar[0], '\r');
    // In any of the layouts, as the width and the time left allow.
    const std::regex line("(?:picture )?(1)/1 (?:\\[[#.]*\\] )?([0-9]+)/[0-9]+(?: rows)?(?:,? [0-9:]+(?: left)?)? *\n?");
    int previous = -1;
    for (std::size_t at = 1; at <= bar.size();) {
      const std::size_t end = std::min(bar.find('\r', at), bar.size());
      const std::string segment = bar.substr(at, end - at);
      std::smatch parts;
      ASSERT_TRUE(std::regex_match(segment, parts, line)) << "'" << segment << "'";
      EXPECT_LT(segment.size() - (segment.ends_with('\n') ? 1 : 0), std::size_t{c.columns}) << segment;
      const int total = (std::stoi(parts[1]) - 1) * 100000 + std::stoi(parts[2]);
      EXPECT_GE(total, previous) << segment;
      previous = total;
      at = end + 1;
    }
    // Blanks cover what a longer line before it left.
    std::string last = bar.substr(bar.rfind('\r') + 1);
    ASSERT_TRUE(last.ends_with('\n'));
    last.pop_back();
    while (last.ends_with(' ')) last.pop_back();
    EXPECT_EQ(last, c.last);
  }
}

// "-" names standard output, for one of the files; so does any name of the file standard
// output is. The window then goes to standard error, apart from the picture. A symbolic
// link as target is written through, also when its file does not exist yet.
TEST_F(RenderTool, PicturesGoToStandardOutputAndThroughLinks) {
  const std::vector<std::string> picture{"--depth", "30", "--z0", "0,0"};
  std::vector<std::string> args = picture;
  args.insert(args.end(), {"--png", file("p.png").string(), "--raw", file("p.raw").string()});
  const RunResult files = run(args);
  ASSERT_EQ(files.status, 0) << files.err;
  const std::string png = readFile(file("p.png"));
  const std::string raw = readFile(file("p.raw"));
  const struct {
    std::vector<std::string> outputs;
    const std::string& expected;
  } cases[] = {
      {{"--png", "-"}, png},
      {{"--raw", "-"}, raw},
      {{"--png", "-", "--raw", file("q.raw").string()}, png},
      {{"--raw", "/dev/stdout"}, raw},
      {{"--png", "/proc/self/fd/1"}, png},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.outputs[1]);
    args = picture;
    args.insert(args.end(), c.outputs.begin(), c.outputs.end());
    const RunResult result = run(args);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(result.out == c.expected) << "standard output holds " << result.out.size() << " bytes";
    EXPECT_EQ(result.err, files.out);
    EXPECT_FALSE(fs::exists(file("-")));
  }
  EXPECT_TRUE(readFile(file("q.raw")) == raw);
  args = picture;
  args.insert(args.end(), {"--png", "-", "--raw", "-"});
  const RunResult both = run(args);
  EXPECT_EQ(both.status, 2);
  EXPECT_EQ(both.out, "");

  fs::create_directory(file("pictures"));
  fs::create_symlink("pictures/linked.png", file("dangling"));
  fs::create_symlink("dangling", file("chain"));
  args = picture;
  args.insert(args.end(), {"--png", file("chain").string()});
  ASSERT_EQ(run(args).status, 0);
  EXPECT_TRUE(fs::is_symlink(file("chain")));
  EXPECT_TRUE(fs::is_symlink(file("dangling")));
  EXPECT_TRUE(readFile(file("pictures/linked.png")) == png);
  fs::create_symlink("loop", file("loop"));
  args = picture;
  args.insert(args.end(), {"--png", file("loop").string()});
  EXPECT_EQ(run(args).status, 1);
}

// An export ended by a signal leaves no temporary file behind and the earlier files as
// they were, and ends as the signal would; a signal ignored when the tool was started
// stays ignored.
TEST_F(RenderTool, SignalsDuringAnExportLeaveNoTemporaryFiles) {
  std::ofstream(file("p.png")) << "the picture before";
  std::ofstream(file("p.raw")) << "its indices before";
  // A poster that takes minutes, row after row on one thread: its files are being written
  // once their temporary files are there.
  const std::vector<std::string> poster{"--depth", "2000", "--z0", "0,0", "--scale", "16", "--threads", "1", "--kernel",
                                        "reference", "--png", file("p.png").string(), "--raw", file("p.raw").string()};
  const auto temporaries = [this] {
    int count = 0;
    for (const std::string& name : folder_.names()) count += name.starts_with(".p.png.") || name.starts_with(".p.raw.");
    return count;
  };
  const auto whenWriting = [&](pid_t pid) {
    for (int i = 0; i < 60000 && temporaries() < 2; ++i) usleep(1000);  // waits, decides nothing
    EXPECT_EQ(temporaries(), 2);
    return pid;
  };
  const std::vector<std::string> untouched{"p.png", "p.raw", "stderr", "stdout"};
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXCPU, SIGALRM, SIGUSR1, SIGUSR2}) {
    SCOPED_TRACE(strsignal(signal));
    const pid_t pid = whenWriting(start(poster));
    kill(pid, signal);
    const RunResult result = finish(pid);
    EXPECT_EQ(result.signal, signal);
    EXPECT_EQ(folder_.names(), untouched);
    EXPECT_EQ(readFile(file("p.png")), "the picture before");
    EXPECT_EQ(readFile(file("p.raw")), "its indices before");
  }
  // SIGINT ignored from the start: the tool goes on, and the SIGTERM after it ends it
  // (both pending, the lower number would be taken first).
  wrapper = {"/bin/sh", "-c", "trap '' INT; exec \"$0\" \"$@\""};
  const pid_t pid = whenWriting(start(poster));
  kill(pid, SIGINT);
  kill(pid, SIGTERM);
  EXPECT_EQ(finish(pid).signal, SIGTERM);
  EXPECT_EQ(folder_.names(), untouched);
}

// A write that fails on the way (here the file size limit, as on a full disk) leaves the
// file of an earlier run as it was, and no temporary file behind.
TEST_F(RenderTool, FailedExportLeavesThePreviousFileUntouched) {
  for (const char* option : {"--png", "--raw"}) {
    SCOPED_TRACE(option);
    const fs::path target = file("keep");
    wrapper.clear();
    ASSERT_EQ(run({"--depth", "50", "--z0", "0,0", option, target.string()}).status, 0);
    const std::string before = readFile(target);
    ASSERT_GT(before.size(), 4096u);
    // The 4 KiB limit lets the file be created and fail part of the way through.
    wrapper = {"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 4; exec \"$0\" \"$@\""};
    const RunResult failed = run({"--depth", "60", "--z0", "0,0", option, target.string()});
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.err.find("cannot write " + target.string()), std::string::npos) << failed.err;
    EXPECT_EQ(failed.out, "");
    EXPECT_TRUE(readFile(target) == before) << "the earlier file is changed";
    EXPECT_EQ(folder_.names(), (std::vector<std::string>{"keep", "stderr", "stdout"}));
    wrapper.clear();
    // Without the limit the same run replaces it.
    ASSERT_EQ(run({"--depth", "60", "--z0", "0,0", option, target.string()}).status, 0);
    EXPECT_FALSE(readFile(target) == before);
    EXPECT_EQ(folder_.names(), (std::vector<std::string>{"keep", "stderr", "stdout"}));
    fs::remove(target);
  }
}

// A file size limit passed ends no run by its signal: it is a write that failed, as on a
// full disk, said in one line with status 1, and nothing is left behind.
TEST_F(RenderTool, AFileSizeLimitIsAFailedWriteWithStatus1AndOneLine) {
  const std::vector<std::string> picture{"--depth", "50", "--z0", "0,0"};
  const std::vector<std::string> movie{"--depth", "50", "--z0", "0,0", "--zoom", "100,60,419,300", "--fps", "5",
                                       "--seconds", "2"};
  const struct {
    const std::vector<std::string>& recipe;
    const char* option;
    const char* name;
  } cases[] = {{picture, "--png", "p.png"}, {picture, "--raw", "p.raw"}, {movie, "--movie", "m.mp4"},
               {movie, "--movie", "m.mkv"}};
  // In blocks of 512 bytes: far less than any of the files.
  wrapper = {"/bin/sh", "-c", "ulimit -f 8; exec \"$0\" \"$@\""};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.recipe;
    args.insert(args.end(), {c.option, file(c.name).string()});
    const RunResult failed = run(args);
    EXPECT_EQ(failed.signal, 0);
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.err, "apfel-render: cannot write " + file(c.name).string() + ": File too large\n");
    EXPECT_EQ(folder_.names(), (std::vector<std::string>{"stderr", "stdout"}));
  }
}

// The hidden folder a movie's frames are written into until they are all there: beside
// a folder that does not exist yet, inside one that does. Empty when there is none.
fs::path hiddenFramesFolder(const fs::path& folder) {
  const bool existed = fs::is_directory(folder);
  const fs::path in = existed ? folder : folder.parent_path();
  const std::string prefix = existed ? ".new." : "." + folder.filename().string() + ".";
  for (const auto& entry : fs::directory_iterator(in)) {
    if (entry.path().filename().string().starts_with(prefix)) return entry.path();
  }
  return {};
}

// The names in a folder, sorted.
std::vector<std::string> names(const fs::path& folder) {
  std::vector<std::string> result;
  for (const auto& entry : fs::directory_iterator(folder)) result.push_back(entry.path().filename().string());
  std::sort(result.begin(), result.end());
  return result;
}

// A run killed outright (or a power cut) leaves its temporary files and its hidden frames
// folder with the frames in it, named with its process id; the next run to the same files
// or folder removes them.
TEST_F(RenderTool, AKilledRunsTemporaryFilesGoWithTheNextRunToTheSameFiles) {
  const std::vector<std::string> slowPoster{"--depth", "2000", "--z0", "0,0", "--scale", "16", "--threads", "1",
                                            "--kernel", "reference", "--png", file("p.png").string(), "--raw",
                                            file("p.raw").string()};
  const std::vector<std::string> poster{"--depth", "50", "--z0", "0,0", "--png", file("p.png").string(), "--raw",
                                        file("p.raw").string()};
  const std::vector<std::string> slowMovie{"--depth", "3000", "--z0", "0,0", "--zoom", "233,223,237,226", "--scale",
                                           "4", "--threads", "1", "--kernel", "scalar", "--fps", "30", "--seconds",
                                           "30", "--movie", file("m.mp4").string()};
  const std::vector<std::string> movie{"--depth", "50", "--z0", "0,0", "--zoom", "100,60,419,300", "--fps", "5",
                                       "--seconds", "1", "--movie", file("m.mp4").string()};
  const struct {
    const std::vector<std::string>& killed;
    const std::vector<std::string>& next;
    std::vector<std::string> files;
  } cases[] = {{slowPoster, poster, {"p.png", "p.raw"}}, {slowMovie, movie, {"m.mp4"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.files.front());
    const auto temporaries = [&] {
      std::vector<std::string> found;
      for (const std::string& name : folder_.names()) {
        for (const std::string& target : c.files) {
          if (name.starts_with("." + target + ".")) found.push_back(name);
        }
      }
      return found;
    };
    const pid_t pid = start(c.killed);
    for (int i = 0; i < 60000 && temporaries().size() < c.files.size(); ++i) usleep(1000);  // waits, decides nothing
    kill(pid, SIGKILL);
    EXPECT_EQ(finish(pid).signal, SIGKILL);
    const std::vector<std::string> left = temporaries();
    ASSERT_EQ(left.size(), c.files.size());
    for (const std::string& name : left) {
      EXPECT_TRUE(std::regex_match(name, std::regex("\\.p\\.(png|raw)\\.[0-9a-f]{16}\\." + std::to_string(pid) +
                                                    "\\.[A-Za-z0-9]{6}|\\.m\\.mp4\\.[0-9a-f]{16}\\." +
                                                    std::to_string(pid) + "\\.[A-Za-z0-9]{6}")))
          << name;
    }
    const RunResult next = run(c.next);
    EXPECT_EQ(next.status, 0) << next.err;
    std::vector<std::string> written = c.files;
    written.insert(written.end(), {"stderr", "stdout"});
    EXPECT_EQ(folder_.names(), written);
    for (const std::string& name : c.files) fs::remove(file(name.c_str()));
  }
  const fs::path frames = file("f");
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "frames into a folder that exists" : "frames into a new folder");
    if (existing) {
      fs::create_directory(frames);
      std::ofstream(frames / "notes.txt") << "the user's own";
    }
    const std::vector<std::string> slowFrames{"--depth", "3000", "--z0", "0,0", "--zoom", "233,223,237,226",
                                              "--scale", "4", "--threads", "1", "--kernel", "scalar", "--fps",
                                              "30", "--seconds", "30", "--frames", frames.string()};
    const std::vector<std::string> quickFrames{"--depth", "50", "--z0", "0,0", "--zoom", "100,60,419,300", "--fps",
                                               "5", "--seconds", "1", "--frames", frames.string()};
    const auto framesWritten = [&] {
      const fs::path hidden = hiddenFramesFolder(frames);
      return !hidden.empty() && fs::exists(hidden / "frame-00001.png");
    };
    const pid_t pid = start(slowFrames);
    for (int i = 0; i < 60000 && !framesWritten(); ++i) usleep(1000);  // waits, decides nothing
    kill(pid, SIGKILL);
    EXPECT_EQ(finish(pid).signal, SIGKILL);
    ASSERT_TRUE(framesWritten());
    const std::string left = hiddenFramesFolder(frames).filename();
    const std::string owner = std::to_string(pid) + "\\.[A-Za-z0-9]{6}";
    EXPECT_TRUE(std::regex_match(left, std::regex(existing ? "\\.new\\." + owner : "\\.f\\.[0-9a-f]{16}\\." + owner)))
        << left;
    const RunResult next = run(quickFrames);
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(folder_.names(), (std::vector<std::string>{"f", "stderr", "stdout"}));
    std::vector<std::string> written{"frame-00001.png", "frame-00002.png", "frame-00003.png", "frame-00004.png",
                                     "frame-00005.png"};
    if (existing) written.push_back("notes.txt");
    EXPECT_EQ(names(frames), written);
    fs::remove_all(frames);
  }
}

// A file replaced keeps its permission bits, also a movie that the encoder opens by its
// name; a new file gets 0666 less the umask.
TEST_F(RenderTool, ReplacedFilesKeepTheirMode) {
  const std::vector<std::string> picture{"--depth", "50", "--z0", "0,0", "--png", file("p.png").string(), "--raw",
                                         file("p.raw").string()};
  const std::vector<std::string> movie{"--depth", "50", "--z0", "0,0", "--zoom", "100,60,419,300", "--fps", "5",
                                       "--seconds", "1", "--movie", file("m.mp4").string()};
  const auto modeOf = [this](const char* name) {
    struct stat status {};
    return stat(file(name).c_str(), &status) == 0 ? status.st_mode & 07777 : ~0u;
  };
  for (const unsigned mode : {0600u, 0444u, 0640u}) {
    SCOPED_TRACE(mode);
    for (const char* name : {"p.png", "p.raw", "m.mp4"}) {
      std::ofstream(file(name)) << "the file before";
      ASSERT_EQ(chmod(file(name).c_str(), mode), 0);
    }
    ASSERT_EQ(run(picture).status, 0);
    ASSERT_EQ(run(movie).status, 0);
    for (const char* name : {"p.png", "p.raw", "m.mp4"}) {
      EXPECT_EQ(modeOf(name), mode) << name;
      EXPECT_NE(readFile(file(name)), "the file before") << name;
    }
  }
  for (const char* name : {"p.png", "p.raw", "m.mp4"}) fs::remove(file(name));
  wrapper = {"/bin/sh", "-c", "umask 027; exec \"$0\" \"$@\""};
  ASSERT_EQ(run(picture).status, 0);
  ASSERT_EQ(run(movie).status, 0);
  for (const char* name : {"p.png", "p.raw", "m.mp4"}) EXPECT_EQ(modeOf(name), 0640u) << name;
}

// The temporary name does not grow with the file's: the longest name a folder takes can
// be written, a picture as a movie.
TEST_F(RenderTool, TheLongestFileNamesCanBeWritten) {
  const std::string png = std::string(251, 'p') + ".png", movie = std::string(251, 'm') + ".mp4";
  const RunResult picture = run({"--depth", "50", "--z0", "0,0", "--png", file(png.c_str()).string()});
  EXPECT_EQ(picture.status, 0) << picture.err;
  EXPECT_EQ(loadPng(file(png.c_str())).width, 640u);
  const RunResult made = run({"--depth", "50", "--z0", "0,0", "--zoom", "100,60,419,300", "--fps", "5", "--seconds",
                              "1", "--movie", file(movie.c_str()).string()});
  EXPECT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(apfel::testing::decodeMovie(file(movie.c_str())).decodedFrames, 5);
  EXPECT_EQ(folder_.names(), (std::vector<std::string>{movie, png, "stderr", "stdout"}));
}

TEST_F(RenderTool, EmptyFileNamesAreBadArguments) {
  const std::vector<std::vector<std::string>> cases = {
      {"--png", ""},
      {"--raw", ""},
      {"--raw", "", "--png", "p.png"},
      {"--png", "p.png", "--raw", ""},
  };
  for (const std::vector<std::string>& outputs : cases) {
    std::string shown;
    for (const std::string& arg : outputs) shown += " '" + arg + "'";
    SCOPED_TRACE(shown);
    std::vector<std::string> args{"--depth", "1", "--z0", "0,0"};
    for (const std::string& arg : outputs) args.push_back(arg == "p.png" ? file("p.png").string() : arg);
    const RunResult result = run(args);
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("empty file name"), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(fs::exists(file("p.png")));
  }
}

// The tool's whole numbers take a sign as the dialogue's do.
TEST_F(RenderTool, IntegersTakeALeadingPlus) {
  const RunResult plain = run({"--depth", "30", "--z0", "0,0", "--zoom", "100,60,419,300", "--threads", "2"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  const RunResult plus =
      run({"--depth", "+30", "--z0", "+0,+0", "--zoom", "+100,+60,+419,+300", "--threads", "+2", "--scale", "+1"});
  EXPECT_EQ(plus.status, 0) << plus.err;
  EXPECT_EQ(plus.out, plain.out);
  EXPECT_EQ(run({"--depth", "30", "--z0", "0,0", "--zoom", "-0,+0,419,300"}).status, 0);
  for (const char* zoom : {"++1,2,3,4", "+-1,2,3,4", "-+1,2,3,4", "+ 1,2,3,4", "+,2,3,4", "1,2,3,+"}) {
    SCOPED_TRACE(zoom);
    EXPECT_EQ(run({"--depth", "30", "--z0", "0,0", "--zoom", zoom}).status, 2);
  }
  for (const char* threads : {"++2", "+", "+-2", "2x"}) {
    SCOPED_TRACE(threads);
    EXPECT_EQ(run({"--depth", "30", "--z0", "0,0", "--threads", threads}).status, 2);
  }
}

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
    const std::string raw = readFile(file("a.raw"));
    EXPECT_TRUE(png.pixels == std::vector<uint8_t>(raw.begin(), raw.end()));

    const RunResult again = run({"--from", file("a.png").string(), "--png", file("b.png").string(), "--raw",
                                 file("b.raw").string()});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, first.out);
    EXPECT_TRUE(readFile(file("b.raw")) == readFile(file("a.raw")));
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
  EXPECT_TRUE(readFile(file("f.raw")) == readFile(file("d.raw")));
  EXPECT_EQ(pngText(loadPng(file("f.png")), "apfel"), "--depth 50 --z0 0,0 --zoom 100,60,419,300 --zoom 1,2,300,200");
  // So does a scale; a scale given after it replaces the recipe's.
  ASSERT_EQ(run({"--depth", "50", "--z0", "0,0", "--zoom", "100,60,419,300", "--scale", "2", "--raw",
                 file("d2.raw").string(), "--png", file("z2.png").string()})
                .status,
            0);
  EXPECT_TRUE(run({"--from", file("z.png").string(), "--scale", "2", "--raw", file("f2.raw").string()}).status == 0);
  EXPECT_TRUE(readFile(file("f2.raw")) == readFile(file("d2.raw")));
  EXPECT_TRUE(run({"--from", file("z2.png").string(), "--scale", "1", "--raw", file("f1.raw").string()}).status == 0);
  EXPECT_EQ(readFile(file("f1.raw")).size(), kPixels);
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
  EXPECT_TRUE(readFile(file("w.raw")) == readFile(file("z.raw")));
  const std::string recipe = pngText(loadPng(file("w.png")), "apfel");
  EXPECT_EQ(recipe.find("--depth 150 --z0 0.25,-0.125 --window "), 0u) << recipe;
  const RunResult from = run({"--from", file("w.png").string(), "--raw", file("f.raw").string()});
  ASSERT_EQ(from.status, 0) << from.err;
  EXPECT_EQ(from.out, direct.out);
  EXPECT_TRUE(readFile(file("f.raw")) == readFile(file("z.raw")));

  // A zoom after the window is the zoom after that picture.
  args = zoomed;
  args.insert(args.end(), {"--zoom", "10,20,330,260", "--raw", file("z2.raw").string()});
  const RunResult deeper = run(args);
  const RunResult deeperGiven = run({"--depth", "150", "--z0", "0.25,-0.125", "--window", window, "--zoom",
                                     "10,20,330,260", "--raw", file("w2.raw").string()});
  ASSERT_EQ(deeperGiven.status, 0) << deeperGiven.err;
  EXPECT_EQ(deeperGiven.out, deeper.out);
  EXPECT_TRUE(readFile(file("w2.raw")) == readFile(file("z2.raw")));

  // Not a window, or twice a start: nothing is written, status 2, one line and the pointer.
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"--depth", "5", "--z0", "0,0", "--window", "1,0,0"},
        std::vector<std::string>{"--depth", "5", "--z0", "0,0", "--window", "0x1.0000001p0,2,0"},
        std::vector<std::string>{"--from", file("w.png").string(), "--window", "0,1,1"}}) {
    std::vector<std::string> withFile = bad;
    withFile.insert(withFile.end(), {"--raw", file("bad.raw").string()});
    const RunResult result = run(withFile);
    EXPECT_EQ(result.status, 2) << bad.back();
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 2) << result.err;
    EXPECT_FALSE(fs::exists(file("bad.raw")));
  }
}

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
    EXPECT_TRUE(readFile(file("f") / name) == readFile(file("g") / name));
    const RunResult again = run({"--from", (file("f") / name).string(), "--png", file("again.png").string()});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(readFile(file("again.png")) == readFile(file("f") / name));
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
  EXPECT_TRUE(pixels(file("f") / names.front()) == readFile(file("first.raw")));
  EXPECT_TRUE(pixels(file("f") / names.back()) == readFile(file("last.raw")));
  // The reverse movie runs the same frames backwards.
  ASSERT_EQ(movie("r", {"--reverse"}).status, 0);
  EXPECT_TRUE(pixels(file("r") / "frame-00001.png") == readFile(file("last.raw")));
  EXPECT_TRUE(pixels(file("r") / "frame-00010.png") == readFile(file("first.raw")));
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
  // Another ending, standard output or a pipe: a bad argument, nothing written (and the
  // pipe not opened, which would wait for a reader).
  ASSERT_EQ(mkfifo(file("pipe.mkv").c_str(), 0600), 0);
  for (const char* bad : {"m.avi", "-", "pipe.mkv"}) {
    args = recipe;
    args.insert(args.end(), {"--movie", std::string(bad) == "-" ? "-" : file(bad).string()});
    EXPECT_EQ(run(args).status, 2) << bad;
  }
  EXPECT_FALSE(fs::exists(file("m.avi")));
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
    for (int i = 0; i < 60000 && !framesWritten(); ++i) usleep(1000);  // waits, decides nothing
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
    const std::vector<std::string> before = fs::exists(frames) ? names(frames) : std::vector<std::string>{};
    std::vector<std::string> args = failing;
    args.insert(args.end(), {"--frames", frames.string()});
    for (int attempt = 0; attempt < 2; ++attempt) {
      const RunResult result = run(args);
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.err, "apfel-render: Overflow\n");
      EXPECT_EQ(fs::exists(frames) ? names(frames) : std::vector<std::string>{}, before);
      EXPECT_EQ(fs::exists(frames), !before.empty() || std::string(folder) == "empty");
    }
  }
  EXPECT_EQ(names(file("")), (std::vector<std::string>{"empty", "own", "stderr", "stdout"}));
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
    EXPECT_EQ(names(file(folder)), expected);
    // A complete movie's frames are not replaced.
    const RunResult again = run(args);
    EXPECT_EQ(again.status, 2);
    EXPECT_NE(again.err.find("holds frames of a movie already"), std::string::npos) << again.err;
  }
  EXPECT_EQ(names(file("")), (std::vector<std::string>{"empty", "made", "own", "stderr", "stdout"}));
}

TEST_F(RenderTool, MovieErrorsAreFoundBeforeAnythingIsComputed) {
  const std::vector<std::string> zoomed{"--depth", "20", "--z0", "0,0", "--zoom", "100,60,419,300"};
  fs::create_directories(file("full"));
  std::ofstream(file("full") / "frame-00001.png") << "a frame of another movie";
  const struct {
    const char* name;
    std::vector<std::string> args;
  } cases[] = {
      {"no zoom", {"--depth", "20", "--z0", "0,0", "--frames", file("m").string()}},
      {"a folder with frames", {"--frames", file("full").string()}},
      {"no frame rate", {"--frames", file("m").string(), "--fps", "0"}},
      {"too many frames a second", {"--frames", file("m").string(), "--fps", "121"}},
      {"no length", {"--frames", file("m").string(), "--seconds", "0"}},
      {"a picture besides", {"--frames", file("m").string(), "--png", file("p.png").string()}},
      {"timing without a movie", {"--fps", "10"}},
      // More macroblocks a frame than any H.264 level holds, with each pixel doubled (an
      // .mkv takes them); --scale 5 is the largest an .mp4 holds.
      {"an .mp4 of 10240 x 7680", {"--movie", file("m.mp4").string(), "--scale", "16"}},
      {"an .mp4 of 3840 x 2880", {"--movie", file("m.mp4").string(), "--scale", "6"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    if (std::string(c.name) != "no zoom") args.insert(args.begin(), zoomed.begin(), zoomed.end());
    const RunResult result = run(args);
    EXPECT_EQ(result.status, 2) << c.name << ": " << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 2) << c.name << ": " << result.err;
    EXPECT_FALSE(fs::exists(file("m"))) << c.name;
    EXPECT_FALSE(fs::exists(file("m.mp4"))) << c.name;
    EXPECT_FALSE(fs::exists(file("p.png"))) << c.name;
  }
  // An overflow in a frame ends the movie as it ends a picture.
  const RunResult overflow = run({"--depth", "5", "--z0", "0,0", "--window", "-3e38,3e38,1e38", "--zoom",
                                  "0,0,320,240", "--frames", file("o").string()});
  EXPECT_EQ(overflow.status, 1);
  EXPECT_EQ(overflow.err, "apfel-render: Overflow\n");
}

TEST_F(RenderTool, FromWithoutAnIntactRecipeIsABadArgument) {
  const auto foreign = [this](const char* name, std::vector<std::pair<std::string, std::string>> text) {
    std::FILE* out = std::fopen(file(name).c_str(), "wb");
    EXPECT_TRUE(out != nullptr && writeForeignPng(out, text));
    if (out != nullptr) std::fclose(out);
    return file(name).string();
  };
  ASSERT_EQ(run({"--depth", "50", "--z0", "0,0", "--png", file("good.png").string()}).status, 0);
  std::string damaged = readFile(file("good.png"));
  const std::size_t recipe = damaged.find("--depth 50");
  ASSERT_NE(recipe, std::string::npos);
  damaged[recipe + 8] = '6';  // its checksum no longer matches
  std::ofstream(file("damaged.png"), std::ios::binary) << damaged;
  std::ofstream(file("text.png")) << "--depth 50 --z0 0,0\n";

  const std::vector<std::string> sources = {
      foreign("plain.png", {}),
      foreign("other.png", {{"Software", "another program"}, {"Comment", "--depth 50 --z0 0,0"}}),
      foreign("short.png", {{"apfel", "--depth 50 --z0 1"}}),
      foreign("off.png", {{"apfel", "--depth 50 --z0 0,0 --zoom 640,0,0,0"}}),
      foreign("order.png", {{"apfel", "--z0 0,0 --depth 50"}}),
      foreign("extra.png", {{"apfel", "--depth 50 --z0 0,0 --png x.png"}}),
      foreign("blanks.png", {{"apfel", "--depth 50  --z0 0,0"}}),
      foreign("scale.png", {{"apfel", "--depth 50 --z0 0,0 --scale 17"}}),
      file("damaged.png").string(),
      file("text.png").string(),
      file("missing.png").string(),
  };
  for (const std::string& source : sources) {
    SCOPED_TRACE(source);
    const RunResult result = run({"--from", source, "--raw", file("out.raw").string()});
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("--from"), std::string::npos) << result.err;
    expectOneLineAndHelp(result.err);
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(fs::exists(file("out.raw")));
  }
  // The recipe gives depth and z0: naming them again is a contradiction.
  EXPECT_EQ(run({"--from", file("good.png").string(), "--depth", "50"}).status, 2);
  EXPECT_EQ(run({"--from", file("good.png").string(), "--z0", "0,0"}).status, 2);
  EXPECT_EQ(run({"--from", file("good.png").string()}).status, 0);
}

// A message that quotes input shows no byte that a terminal would act on: only printable
// ASCII, UTF-8 characters beyond it and line ends, no line longer than a message may be.
void expectHarmlessMessage(const std::string& err) {
  EXPECT_FALSE(err.empty());
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < err.size(); ++i) {
    const auto byte = static_cast<unsigned char>(err[i]);
    if (byte == '\n') {
      EXPECT_LE(i - lineStart, 240u) << err.substr(lineStart, 300);
      lineStart = i + 1;
      continue;
    }
    ASSERT_TRUE(byte >= 0x20 && byte != 0x7f && byte < 0x80) << "byte " << int{byte} << " at " << i << " of " << err;
  }
}

// Recipes and arguments written to take over the terminal that shows the message: each
// is refused with status 2 and its control characters shown escaped.
TEST_F(RenderTool, MessagesShowInputWithItsControlCharactersEscaped) {
  const std::string attack = "\x1b]0;PWNED\a\x1b[2J\x1b[31mOWNED\xc2\x9b" "2J\x9b" "2J\x7f";
  const auto recipePng = [this](const char* name, const std::string& recipe) {
    std::FILE* out = std::fopen(file(name).c_str(), "wb");
    EXPECT_TRUE(out != nullptr && writeForeignPng(out, {{"apfel", recipe}}));
    if (out != nullptr) std::fclose(out);
    return file(name).string();
  };
  const std::vector<std::vector<std::string>> cases = {
      {"--from", recipePng("z0.png", "--depth 50 --z0 " + attack)},
      {"--from", recipePng("depth.png", "--depth " + attack + " --z0 0,0")},
      {"--from", recipePng("zoom.png", "--depth 50 --z0 0,0 --zoom " + attack)},
      {"--from", recipePng("word.png", "--depth 50 --z0 0,0 " + attack + " 1")},
      {"--from", recipePng("start.png", attack)},
      {"--from", file("missing").string() + attack},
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
    const std::vector<std::string>& args = cases[i];
    SCOPED_TRACE("case " + std::to_string(i));
    const RunResult result = run(args);
    EXPECT_EQ(result.status, 2);
    expectHarmlessMessage(result.err);
    expectOneLineAndHelp(result.err);
    EXPECT_NE(result.err.find("\\x1b"), std::string::npos) << result.err;
  }
  // A file name that cannot be written is quoted the same way.
  const RunResult unwritable = run({"--depth", "1", "--z0", "0,0", "--png", file("no").string() + attack + "/p.png"});
  EXPECT_EQ(unwritable.status, 1);
  expectHarmlessMessage(unwritable.err);
  EXPECT_NE(unwritable.err.find("\\x1b]0;PWNED\\x07"), std::string::npos) << unwritable.err;
}

// The recipe of a real picture is found wherever a PNG may hold it: before or after the
// image data, as tEXt, zTXt or iTXt (compressed or not); the first recipe chunk wins; a
// damaged one is named as damaged, not as missing.
TEST_F(RenderTool, FromFindsTheRecipeWhereverThePngHoldsIt) {
  using apfel::testing::PngChunk;
  const std::vector<std::string> picture{"--depth", "40", "--z0", "0,0", "--zoom", "100,60,419,300"};
  std::vector<std::string> args = picture;
  args.insert(args.end(), {"--png", file("real.png").string(), "--raw", file("real.raw").string()});
  const RunResult original = run(args);
  ASSERT_EQ(original.status, 0) << original.err;
  const std::string recipe = "--depth 40 --z0 0,0 --zoom 100,60,419,300";
  const std::vector<PngChunk> real = apfel::testing::readChunks(file("real.png"));
  // The picture's chunks without its recipe, and where its first and last image data stand.
  std::vector<PngChunk> bare;
  for (const PngChunk& chunk : real) {
    if (!(chunk.type == "tEXt" && chunk.data.starts_with("apfel\0"))) bare.push_back(chunk);
  }
  ASSERT_EQ(bare.size() + 1, real.size());
  const auto firstData = static_cast<std::ptrdiff_t>(
      std::find_if(bare.begin(), bare.end(), [](const PngChunk& c) { return c.type == "IDAT"; }) - bare.begin());
  const auto end = static_cast<std::ptrdiff_t>(bare.size() - 1);  // IEND
  ASSERT_EQ(bare.back().type, "IEND");
  const auto placed = [&](const char* name, std::vector<std::pair<std::ptrdiff_t, PngChunk>> inserts) {
    std::vector<PngChunk> chunks = bare;
    // From the back, so that each position counts in the picture's own chunks.
    for (auto it = inserts.rbegin(); it != inserts.rend(); ++it) chunks.insert(chunks.begin() + it->first, it->second);
    apfel::testing::writeChunks(file(name), chunks);
    return file(name).string();
  };
  using apfel::testing::compressedTextChunk;
  using apfel::testing::internationalTextChunk;
  using apfel::testing::textChunk;
  PngChunk damaged = textChunk("apfel", recipe);
  damaged.damaged = true;
  PngChunk badStream = compressedTextChunk("apfel", recipe);
  badStream.data[badStream.data.size() / 2] ^= 0x55;
  const std::string other = "--depth 40 --z0 0,0 --zoom 0,0,639,479";

  const std::vector<std::string> readable = {
      placed("after.png", {{end, textChunk("apfel", recipe)}}),
      placed("zbefore.png", {{firstData, compressedTextChunk("apfel", recipe)}}),
      placed("zafter.png", {{end, compressedTextChunk("apfel", recipe)}}),
      placed("ibefore.png", {{firstData, internationalTextChunk("apfel", recipe, false)}}),
      placed("iafter.png", {{end, internationalTextChunk("apfel", recipe, true)}}),
      // The first recipe chunk wins, wherever the second one stands; chunks of other keys
      // and other programs' chunks around it change nothing.
      placed("first.png", {{firstData, textChunk("Comment", other)},
                           {firstData, internationalTextChunk("apfel", recipe, true)},
                           {end, textChunk("apfel", other)}}),
      placed("firstafter.png", {{end, PngChunk{"tIME", std::string(7, '\1')}}, {end, textChunk("apfel", recipe)},
                                {end, compressedTextChunk("apfel", other)}}),
  };
  for (const std::string& source : readable) {
    SCOPED_TRACE(source);
    const RunResult result = run({"--from", source, "--raw", file("from.raw").string()});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, original.out);
    EXPECT_TRUE(readFile(file("from.raw")) == readFile(file("real.raw")));
  }

  // As another program writes the picture again: its recipe then stands after the image.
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
  EXPECT_TRUE(readFile(file("from.raw")) == readFile(file("real.raw")));

  struct Refused {
    std::string source;
    std::string says;
  };
  const Refused refused[] = {
      {placed("damaged.png", {{end, damaged}, {end, textChunk("apfel", recipe)}}), "is damaged"},
      {placed("zdamaged.png", {{firstData, badStream}}), "is damaged"},
      {placed("none.png", {{end, textChunk("Comment", recipe)}}), "holds no recipe"},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.source);
    const RunResult result = run({"--from", r.source, "--raw", file("no.raw").string()});
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.substr(0, result.err.find('\n')).find(r.says), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(file("no.raw")));
  }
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
    EXPECT_EQ(result.status, 2);
    const std::string first = result.err.substr(0, result.err.find('\n'));
    EXPECT_NE(first.find(c.bound), std::string::npos) << first;
    expectOneLineAndHelp(result.err);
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
  EXPECT_TRUE(readFile(file("b.raw")) == readFile(file("a.raw")));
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
    const std::string raw = readFile(file("s.raw"));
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
      EXPECT_TRUE(readFile(file("t.raw")) == raw) << "the pictures differ";
    }
    const RunResult from = run({"--from", file("s.png").string(), "--raw", file("f.raw").string()});
    EXPECT_EQ(from.out, result.out);
    EXPECT_TRUE(readFile(file("f.raw")) == raw) << "--from renders another picture";
  }
}

TEST_F(RenderTool, ScaleOutsideOneToSixteenIsABadArgument) {
  for (const char* scale : {"0", "17", "-2", "2.0", "", "x", "++2"}) {
    SCOPED_TRACE(scale);
    const RunResult result = run({"--depth", "1", "--z0", "0,0", "--scale", scale, "--raw", file("x.raw").string()});
    EXPECT_EQ(result.status, 2);
    EXPECT_FALSE(fs::exists(file("x.raw")));
  }
  EXPECT_EQ(run({"--depth", "1", "--z0", "0,0", "--scale", "16", "--zoom", "0,0,0,0", "--zoom", "0,0,0,0", "--zoom",
                 "0,0,0,0"})
                .status,
            0);
}

// Two outputs that name one file, compared as files (through links, hard links and "..",
// also before the file exists), are a bad argument: the one renamed there last would
// replace the other. Nothing is written.
TEST_F(RenderTool, TwoOutputsOfOneFileAreABadArgument) {
  std::ofstream(file("x")) << "before";
  fs::create_symlink("x", file("y"));
  fs::create_hard_link(file("x"), file("h"));
  fs::create_symlink("new.raw", file("d"));
  fs::create_directory(file("sub"));
  fs::create_symlink("f/frame-00002.png", file("l.mp4"));
  fs::create_symlink("f", file("folder.mkv"));
  fs::create_symlink("sub", file("s"));
  const std::vector<std::string> picture{"--depth", "20", "--z0", "0,0"};
  const std::vector<std::string> movie{"--depth", "20", "--z0", "0,0", "--zoom", "100,60,419,300"};
  const struct {
    std::vector<std::string> outputs;
    const char* first;
    const char* second;
  } cases[] = {
      {{"--png", file("x").string(), "--raw", file("x").string()}, "--png", "--raw"},
      {{"--png", file("y").string(), "--raw", file("x").string()}, "--png", "--raw"},
      {{"--raw", file("x").string(), "--png", file("h").string()}, "--png", "--raw"},
      {{"--png", file("d").string(), "--raw", file("new.raw").string()}, "--png", "--raw"},
      {{"--png", file("new.png").string(), "--raw", (dir_ / "sub" / ".." / "new.png").string()}, "--png", "--raw"},
      {{"--png", (dir_ / "s" / "p").string(), "--raw", (dir_ / "sub" / "p").string()}, "--png", "--raw"},
      {{"--movie", file("l.mp4").string(), "--frames", file("f").string()}, "--movie", "--frames"},
      {{"--movie", file("folder.mkv").string(), "--frames", file("f").string()}, "--movie", "--frames"},
      {{"--movie", (dir_ / "s" / "frame-00007.png.mkv").string(), "--frames", file("sub").string()}, nullptr, nullptr},
  };
  std::vector<std::string> before = folder_.names();
  before.insert(before.end() - 3, {"stderr", "stdout"});  // in order, before "sub"
  for (const auto& c : cases) {
    SCOPED_TRACE(c.outputs[1] + " " + c.outputs[3]);
    std::vector<std::string> args = c.outputs[0] == "--movie" ? movie : picture;
    if (c.first == nullptr) {  // a movie beside the frames, not one of them
      args.insert(args.end(), {"--fps", "2", "--seconds", "1"});
      args.insert(args.end(), c.outputs.begin(), c.outputs.end());
      EXPECT_EQ(run(args).status, 0);
      continue;
    }
    args.insert(args.end(), c.outputs.begin(), c.outputs.end());
    const RunResult result = run(args);
    EXPECT_EQ(result.status, 2);
    expectOneLineAndHelp(result.err);
    const std::string line = result.err.substr(0, result.err.find('\n'));
    EXPECT_NE(line.find(c.first), std::string::npos) << line;
    EXPECT_NE(line.find(c.second), std::string::npos) << line;
    EXPECT_NE(line.find("name the same file"), std::string::npos) << line;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(folder_.names(), before);
    EXPECT_EQ(readFile(file("x")), "before");
  }
}

// A movie beyond its bounds (an hour, 432000 frames at --scale 1 and 1/(N x N) of them
// at --scale N, 8 GB of memory) is refused before anything is computed or written, with
// one line saying which bound and what is possible.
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
      {"a quarter of them at scale 2", {"--scale", "2", "--fps", "30", "--seconds", "3601", "--frames",
                                        file("f").string()}, "--seconds"},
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
    EXPECT_EQ(result.status, 2);
    expectOneLineAndHelp(result.err);
    EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(folder_.names(), (std::vector<std::string>{"stderr", "stdout"}));
  }
}

// Standard output that cannot be written (a full disk) is said, as for any file, and
// ends the tool with status 1, whatever went there.
TEST_F(RenderTool, StandardOutputThatCannotBeWrittenIsSaidWithStatus1) {
  wrapper = {"/bin/sh", "-c", "exec \"$0\" \"$@\" >/dev/full"};
  const std::vector<std::vector<std::string>> cases = {
      {"--depth", "20", "--z0", "0,0"},
      {"--depth", "20", "--z0", "0,0", "--png", "-"},
      {"--depth", "20", "--z0", "0,0", "--raw", "-"},
      {"--depth", "20", "--z0", "0,0", "--zoom", "100,60,419,300", "--fps", "2", "--seconds", "1", "--frames",
       file("f").string()},
      {"--help"},
      {"--version"},
      {"--kernel", "list"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.back());
    const RunResult result = run(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "apfel-render: cannot write standard output: " + std::string(std::strerror(ENOSPC)) + "\n");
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

// An ending signal during a movie ends the progress bar's line first, so that the
// shell's word on the signal starts a line of its own.
TEST_F(RenderTool, AnEndingSignalEndsTheProgressBarsLine) {
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    Terminal terminal;
    ASSERT_TRUE(terminal.open());
    const winsize size{30, 100, 0, 0};
    ASSERT_EQ(ioctl(terminal.slave, TIOCSWINSZ, &size), 0);
    const pid_t pid = start({"--depth", "3000", "--z0", "0,0", "--zoom", "233,223,237,226", "--scale", "4",
                             "--threads", "1", "--kernel", "scalar", "--seconds", "30", "--frames",
                             file("f").string()},
                            terminal.slave);
    close(terminal.slave);
    terminal.slave = -1;
    // The bar is drawn at once; the first bytes of it say that it is there.
    std::string bar;
    std::array<char, 256> buffer{};
    while (bar.find("frame 0/900") == std::string::npos) {
      const ssize_t got = read(terminal.master, buffer.data(), buffer.size());
      ASSERT_GT(got, 0);
      bar.append(buffer.data(), static_cast<std::size_t>(got));
    }
    kill(pid, signal);
    bar += terminal.drain();
    EXPECT_EQ(finish(pid).signal, signal);
    EXPECT_TRUE(bar.ends_with('\n')) << bar.substr(bar.rfind('\r'));
    EXPECT_EQ(std::count(bar.begin(), bar.end(), '\n'), 1);
  }
}

// --help gives each option's range, and the movie's bounds.
TEST_F(RenderTool, HelpGivesEachOptionsRange) {
  const RunResult result = run({"--help"});
  ASSERT_EQ(result.status, 0);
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
    const std::size_t at = result.out.find(std::string("  ") + c.option + " ");
    ASSERT_NE(at, std::string::npos);
    const std::string line = result.out.substr(at, result.out.find('\n', at) - at);
    EXPECT_NE(line.find(c.range), std::string::npos) << line;
  }
  EXPECT_NE(result.out.find("A movie lasts at most 3600 seconds, holds at most 432000 frames at --scale 1"),
            std::string::npos);
}

}  // namespace
