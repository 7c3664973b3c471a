// apfel-render's command line as the process shows it: a bad argument's line and status,
// and the help, the version and the kernels on standard output, also when that cannot be
// written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "apfel_version.h"
#include "tests/support/render_tool_runs.h"

namespace {

namespace fs = std::filesystem;
using RenderTool = apfel::testing::RenderToolRuns;
using apfel::testing::expectBadArgument;
using apfel::testing::RunResult;

// A bad argument is said on standard error in one line with a pointer to --help, with
// status 2, before anything is written: refused by the command-line library, by the
// tool's own value parsers, and by a check of the parsed options together. (Each refusal
// and its line: tests/unit/render_command_line_test.cpp.)
TEST_F(RenderTool, BadArgumentsGetOneLineAndAPointerToHelpAndStatus2) {
  const std::vector<std::vector<std::string>> cases = {
      {},                                           // both required options missing
      {"--depth", "50", "--z0", "0,0", "--bogus"},  // unknown option
      {"--depth", "abc", "--z0", "0,0"},            // "Redo from start" at the first prompt
      {"--depth", "50", "--z0", "0,0", "--threads", "0"},
      {"--depth", "50", "--z0", "0,0", "--movie", file("m.mp4").string()},  // a movie and a picture
      {"--kernel", "reference"},                    // a kernel, but nothing to render
  };
  for (std::vector<std::string> args : cases) {
    std::string shown;
    for (const std::string& arg : args) shown += " '" + arg + "'";
    SCOPED_TRACE(shown);
    args.insert(args.end(), {"--png", file("bad.png").string()});
    expectBadArgument(run(args));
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

// --kernel list goes to standard output and is all that happens, also with other options
// given. (What it lists: tests/unit/render_command_line_test.cpp.)
TEST_F(RenderTool, KernelListGoesToStandardOutputAndIsAllThatHappens) {
  const RunResult result = run({"--kernel", "list"});  // nothing to render needed
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out.rfind("reference\n", 0), 0u) << result.out;
  EXPECT_TRUE(result.out.ends_with('\n'));
  const RunResult withOthers = run({"--depth", "50", "--z0", "0,0", "--kernel", "list", "--raw", file("l.raw").string()});
  EXPECT_EQ(withOthers.status, 0);
  EXPECT_EQ(withOthers.out, result.out);
  EXPECT_FALSE(fs::exists(file("l.raw")));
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

}  // namespace
