// The viewer's command line: what each option sets, what ends the viewer at once, and
// that every bad form is refused with a line saying what is wrong and status 2.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "apfel_version.h"
#include "app/command_line.h"
#include "tests/support/temp_folder.h"

namespace apfel {
namespace {

// Drives the viewer's argument parser inside the test process and checks its results together: the
// optional status, the options and the text sent to each of two string streams. The tests go
// through parse(), which gathers these in a Parsed. An empty status means the viewer may go on; a
// set one is the status it ends with. Expected kernels and default thread counts are asked of the
// program at run time, so they follow the machine the test runs on.
struct Parsed {
  std::optional<int> status;
  ViewerOptions options;
  std::string out, err;
};

Parsed parse(std::vector<std::string> args) {
  // args is a copy, so the program's name can go in front as argv[0]: {"--threads", "4"} arrives
  // with a count of 3.
  args.insert(args.begin(), "apfel");
  std::vector<const char*> argv;
  // The pointers lead into the strings of args, which must stay unchanged until the parser
  // returns. No null pointer ends the list, so the count alone bounds it.
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  Parsed parsed;
  std::ostringstream out, err;
  parsed.status = parseViewerCommandLine(static_cast<int>(argv.size()), argv.data(), parsed.options, out, err);
  parsed.out = out.str();
  parsed.err = err.str();
  return parsed;
}

TEST(ViewerCommandLine, WithoutArgumentsTheFastestKernelOnEveryCore) {
  const Parsed parsed = parse({});
  EXPECT_FALSE(parsed.status.has_value());
  EXPECT_EQ(parsed.options.kernel, findKernel("auto"));
  EXPECT_EQ(parsed.options.threads, defaultThreadCount());
  EXPECT_EQ(parsed.out + parsed.err, "");
}

TEST(ViewerCommandLine, OptionsSetHowThePicturesAreComputed) {
  const struct {
    std::vector<std::string> args;
    const char* kernel;
    // 0 marks a row without --threads, which expects defaultThreadCount(); as an argument, 0 is
    // refused.
    int threads;
  } cases[] = {
      {{"--threads", "1"}, "auto", 1},
      {{"--threads=4"}, "auto", 4},
      {{"--threads", "480"}, "auto", 480},
      {{"--kernel", "reference"}, "reference", 0},
      {{"--kernel", "auto", "--threads", "3"}, "auto", 3},
      {{"--kernel=scalar", "--threads", "2"}, "scalar", 2},
  };
  for (const auto& c : cases) {
    const Parsed parsed = parse(c.args);
    SCOPED_TRACE(c.args.front());
    EXPECT_FALSE(parsed.status.has_value()) << parsed.err;
    EXPECT_EQ(parsed.options.kernel, findKernel(c.kernel));
    EXPECT_EQ(parsed.options.threads, c.threads == 0 ? defaultThreadCount() : c.threads);
    EXPECT_EQ(parsed.out + parsed.err, "");
  }
  for (const KernelInfo& kernel : availableKernels()) {
    // Compares addresses: the option must point to the list's own entry, not to an equal copy.
    EXPECT_EQ(parse({"--kernel", kernel.name}).options.kernel, &kernel) << kernel.name;
  }
}

TEST(ViewerCommandLine, HelpVersionAndKernelListEndAtOnceWithStatus0) {
  const Parsed help = parse({"--help"});
  EXPECT_EQ(help.status, kExitOk);
  for (const char* option : {"--threads", "--kernel", "--version", "--help"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(help.err, "");

  const Parsed version = parse({"--version"});
  EXPECT_EQ(version.status, kExitOk);
  EXPECT_EQ(version.out, std::string("apfel ") + kVersion + "\n");

  const Parsed list = parse({"--kernel", "list"});
  EXPECT_EQ(list.status, kExitOk);
  // Every kernel of the build, one a line, "auto"'s marked.
  std::string names;
  for (const KernelInfo& kernel : compiledKernels()) {
    names += kernel.name;
    // Matched by the kernel member, so the mark does not depend on both lookups returning the same
    // entry.
    if (kernel.kernel == findKernel("auto")->kernel) names += "  (auto)";
    if (kernel.lacking != nullptr) names += std::string("  (not on this processor: it lacks ") + kernel.lacking + ")";
    names += "\n";
  }
  EXPECT_EQ(list.out, names);
  EXPECT_EQ(names.rfind("reference\n", 0), 0u);
  // The expected text follows the same marking rule as the output, so this makes sure that a mark
  // occurs at all, on a line with no note of something lacking.
  EXPECT_NE(names.find(std::string(findKernel("auto")->name) + "  (auto)\n"), std::string::npos);
}

TEST(ViewerCommandLine, BadArgumentsGetOneLineAndAPointerToHelpAndStatus2) {
  // A missing value and an empty one are separate rows. The repeated --threads is refused although
  // 4 alone is accepted.
  const std::vector<std::vector<std::string>> cases = {
      {"--threads", "0"},
      {"--threads", "-3"},
      {"--threads", "two"},
      {"--threads", "1.5"},
      {"--threads", ""},
      {"--threads"},
      {"--threads", "4", "--threads", "5"},
      {"--kernel", "fastest"},
      {"--kernel", ""},
      {"--kernel"},
      {"--depth", "50"},  // an option of the export tool, not of the viewer
      {"50"},             // the dialogue's answers are not arguments
      {"-t", "4"},
      {"--threads", "4", "extra"},
  };
  for (const auto& args : cases) {
    std::string shown;
    for (const std::string& arg : args) shown += " " + arg;
    const Parsed parsed = parse(args);
    EXPECT_EQ(parsed.status, kExitUsage) << shown;
    EXPECT_EQ(parsed.out, "") << shown;
    // One line of what is wrong, one pointing to the list of options.
    EXPECT_EQ(parsed.err.rfind("apfel: ", 0), 0u) << shown << "\n" << parsed.err;
    const std::size_t lineEnd = parsed.err.find('\n');
    // Without a line end, npos + 1 would wrap to 0 and the check below would compare the whole
    // text.
    ASSERT_NE(lineEnd, std::string::npos) << shown;
    EXPECT_EQ(parsed.err.substr(lineEnd + 1), "apfel --help lists the options.\n") << shown;
  }
}

// What the messages quote of the arguments reaches the terminal escaped.
TEST(ViewerCommandLine, MessagesQuoteArgumentsWithControlCharactersEscaped) {
  // A terminal would obey these bytes: set the window title, ended by the bell, then clear the
  // screen.
  const std::string attack = "\x1b]0;PWNED\a\x1b[2J";
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--threads", attack}, {"--kernel", attack}, {attack}, {"--save", "/proc/" + attack}}) {
    const Parsed parsed = parse(args);
    SCOPED_TRACE(args.size());
    EXPECT_EQ(parsed.status, kExitUsage);
    EXPECT_EQ(parsed.err.find('\x1b'), std::string::npos) << parsed.err;
    EXPECT_EQ(parsed.err.find('\a'), std::string::npos) << parsed.err;
    // The escaped form must appear, so a message that merely dropped the argument would fail; the
    // bell, byte 7, becomes the four characters \x07.
    EXPECT_NE(parsed.err.find("\\x1b]0;PWNED\\x07\\x1b[2J"), std::string::npos) << parsed.err;
  }
}

// --save takes a folder it can write to, creating it (and those above it) when missing,
// before the dialogue; any other folder is a bad argument.
TEST(ViewerCommandLine, SaveNeedsAFolderThatCanBeWritten) {
  const testing::TempFolder temp("apfel-save-option");
  // With an empty path the names below would be relative, and the parser would create folders in
  // the working directory.
  ASSERT_FALSE(temp.path().empty());
  const std::filesystem::path& dir = temp.path();
  const std::string missing = (dir / "new" / "pictures").string();
  const Parsed parsed = parse({"--save", missing, "--threads", "2"});
  EXPECT_FALSE(parsed.status.has_value()) << parsed.err;
  EXPECT_EQ(parsed.options.saveFolder, missing);
  EXPECT_TRUE(std::filesystem::is_directory(missing));
  EXPECT_TRUE(std::filesystem::is_empty(missing)) << "nothing is left of the check";
  EXPECT_EQ(parse({}).options.saveFolder, "");

  std::ofstream(dir / "file") << "not a folder";
  // A plain file, a path through that file, a place in /proc and an empty name, which is refused
  // when given although it is also the default.
  for (const std::string& folder : {(dir / "file").string(), (dir / "file" / "below").string(),
                                    std::string("/proc/apfel-save"), std::string()}) {
    SCOPED_TRACE(folder);
    const Parsed refused = parse({"--save", folder});
    EXPECT_EQ(refused.status, kExitUsage);
    EXPECT_NE(refused.err.find("--save"), std::string::npos) << refused.err;
  }
  EXPECT_EQ(parse({"--save"}).status, kExitUsage);
}

}  // namespace
}  // namespace apfel
