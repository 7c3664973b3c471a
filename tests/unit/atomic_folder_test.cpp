// New files of a folder appear there together or not at all: the folder missing (also
// named with a separator at its end), existing with files of its own, or made by another
// program while the files are written; a name another program takes meanwhile stops them all.
// The temporary folder is named as a temporary file is, and those of ended writers of the
// folder go with the next one, links in them removed as links.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "output/atomic_file.h"
#include "output/atomic_folder.h"
#include "output/temporary_names.h"
#include "platform/quoted_input.h"
#include "tests/support/ended_process.h"
#include "tests/support/temp_folder.h"

namespace apfel {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> names(const fs::path& folder) {
  std::vector<std::string> result;
  for (const auto& entry : fs::directory_iterator(folder)) result.push_back(entry.path().filename().string());
  std::sort(result.begin(), result.end());
  return result;
}

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

enum class Before { Missing, Existing, MadeMeanwhile };

TEST(AtomicFolder, PutsEveryFileInPlaceOrNone) {
  const struct {
    const char* name;
    const char* folder;
    Before before;
  } cases[] = {
      {"missing", "f", Before::Missing},
      {"missing, deeper", "a/b/f", Before::Missing},
      {"missing, with a separator at its end", "f/", Before::Missing},
      {"existing", "f", Before::Existing},
      {"made meanwhile", "f", Before::MadeMeanwhile},
  };
  for (const auto& c : cases) {
    for (const bool collides : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (collides ? ", a name taken meanwhile" : ""));
      const testing::TempFolder root("apfel-folder");
      ASSERT_FALSE(root.path().empty());
      const fs::path folder = root.path() / c.folder;
      const fs::path plain = folder.has_filename() ? folder : folder.parent_path();
      if (c.before == Before::Existing) {
        fs::create_directories(folder);
        std::ofstream(folder / "notes") << "the user's own";
      }
      AtomicFolder files(folder);
      EXPECT_EQ(fs::exists(folder), c.before == Before::Existing);
      for (const char* name : {"a", "b", "c"}) std::ofstream(files.temporaryPath() / name) << name;
      if (c.before == Before::MadeMeanwhile || collides) fs::create_directories(folder);
      if (collides) std::ofstream(folder / "b") << "another program's";
      std::vector<std::string> expected = collides ? std::vector<std::string>{"b"} : std::vector<std::string>{"a", "b", "c"};
      if (c.before == Before::Existing) expected.push_back("notes");
      std::sort(expected.begin(), expected.end());
      if (collides) {
        try {
          files.commit();
          ADD_FAILURE() << "committed over another program's file";
        } catch (const OutputError& error) {
          EXPECT_EQ(std::string(error.what()), "cannot write " + quoteInput((plain / "b").string()) + ": it exists already");
        }
        EXPECT_EQ(contents(folder / "b"), "another program's");
      } else {
        files.commit();
        EXPECT_EQ(contents(folder / "c"), "c");
      }
      EXPECT_EQ(names(folder), expected);
      EXPECT_EQ(names(plain.parent_path()), std::vector<std::string>{plain.filename().string()});
    }
  }
}

TEST(AtomicFolder, ANewFolderHasTheModeOfAnyNewFolder) {
  const testing::TempFolder root("apfel-folder");
  ASSERT_FALSE(root.path().empty());
  const mode_t mask = umask(027);
  {
    AtomicFolder files(root.path() / "f");
    files.commit();
  }
  umask(mask);
  struct stat status {};
  ASSERT_EQ(stat((root.path() / "f").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0750u);
}

TEST(AtomicFolder, NotCommittedLeavesTheFolderAsItWas) {
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "existing" : "missing");
    const testing::TempFolder root("apfel-folder");
    ASSERT_FALSE(root.path().empty());
    const fs::path folder = root.path() / "f";
    if (existing) fs::create_directory(folder);
    {
      AtomicFolder files(folder);
      std::ofstream(files.temporaryPath() / "a") << "a";
      // A file being written into it when the folder is given up.
      AtomicFile half(files.temporaryPath() / "b");
      std::fputs("half", half.stream());
    }
    EXPECT_EQ(names(root.path()), existing ? std::vector<std::string>{"f"} : std::vector<std::string>{});
    if (existing) {
      EXPECT_EQ(names(folder), std::vector<std::string>{});
    }
  }
}

// Whose the temporary folder is and for which folder, in a name no longer than 68 bytes:
// also a folder of the longest name a folder takes is made.
TEST(AtomicFolder, TemporaryNamesSayWhoseTheyAreInABoundedLength) {
  const std::string pid = std::to_string(getpid());
  const struct {
    std::string name;
    bool existing;
    std::string pattern;  // of the temporary folder's name
  } cases[] = {
      {"m.mp4", false, "\\.m\\.mp4\\.113e92a47901a119\\." + pid + "\\.[A-Za-z0-9]{6}"},
      {std::string(255, 'a'), false, "\\." + std::string(32, 'a') + "\\.[0-9a-f]{16}\\." + pid + "\\.[A-Za-z0-9]{6}"},
      {"m.mp4", true, "\\.new\\." + pid + "\\.[A-Za-z0-9]{6}"},
      {std::string(255, 'a'), true, "\\.new\\." + pid + "\\.[A-Za-z0-9]{6}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.substr(0, 8) + (c.existing ? ", existing" : ", missing"));
    const testing::TempFolder root("apfel-folder");
    ASSERT_FALSE(root.path().empty());
    const fs::path folder = root.path() / c.name;
    if (c.existing) fs::create_directory(folder);
    AtomicFolder files(folder);
    const std::string temporary = files.temporaryPath().filename();
    EXPECT_EQ(files.temporaryPath().parent_path(), c.existing ? folder : root.path());
    EXPECT_TRUE(std::regex_match(temporary, std::regex(c.pattern))) << temporary;
    EXPECT_LE(temporary.size(), 68u);
    std::ofstream(files.temporaryPath() / "a") << "a";
    EXPECT_NO_THROW(files.commit());
    EXPECT_EQ(contents(folder / "a"), "a");
  }
}

// The temporary folders of ended writers of the folder go, beside it and in it, with
// their files; a link in one goes as the link, what it names stays. Anything else stays:
// a living writer's, another folder's, a file or a link of that name, a folder holding
// a folder.
TEST(AtomicFolder, TemporariesOfEndedWritersOfTheFolderGoAndNothingElse) {
  const pid_t ended = testing::endedProcess();
  ASSERT_GT(ended, 0);
  ASSERT_EQ(kill(ended, 0), -1);
  const std::string endedPid = std::to_string(ended), livePid = std::to_string(getppid());
  const std::string beside = temporaryStem("f"), inside = ".new.";
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "existing" : "missing");
    const testing::TempFolder root("apfel-folder");
    ASSERT_FALSE(root.path().empty());
    const fs::path folder = root.path() / "f";
    const fs::path outside = root.path() / "outside";
    fs::create_directories(outside / "deeper");
    std::ofstream(outside / "kept") << "the user's own";
    // Each removed one with files, a temporary file, a link to a file and one to a folder.
    std::vector<fs::path> removed{root.path() / (beside + endedPid + ".bCo34r")};
    if (existing) {
      fs::create_directory(folder);
      std::ofstream(folder / "notes") << "the user's own";
      removed.push_back(folder / (inside + endedPid + ".bCo34r"));
    }
    for (const fs::path& hidden : removed) {
      fs::create_directory(hidden);
      std::ofstream(hidden / "frame-00001.png") << "a frame";
      std::ofstream(hidden / (temporaryStem("frame-00002.png") + endedPid + ".000000")) << "half a frame";
      fs::create_symlink(outside / "kept", hidden / "frame-00003.png");
      fs::create_symlink(outside, hidden / "frame-00004.png");
    }
    const fs::path in = existing ? folder : root.path();
    const std::string stem = existing ? inside : beside;
    const std::vector<std::string> keptFolders{
        stem + livePid + ".bCo34r",                         // its writer runs
        temporaryStem("g") + endedPid + ".bCo34r",          // another folder's
        ".f." + endedPid + ".bCo34r",                       // not our name
        stem + endedPid + ".bCo34",
        stem + "0" + endedPid + ".bCo34r",
    };
    for (const std::string& name : keptFolders) fs::create_directory(in / name);
    const std::string file = stem + endedPid + ".AFile0", link = stem + endedPid + ".ALink0",
                      nested = stem + endedPid + ".Nested";
    std::ofstream(in / file) << "not ours to remove";
    fs::create_directory_symlink(outside, in / link);
    fs::create_directories(in / nested / "deeper");
    std::ofstream(in / nested / "frame-00001.png") << "a frame";
    const std::vector<std::string> before = names(in);
    AtomicFolder files(folder);
    for (const fs::path& hidden : removed) EXPECT_FALSE(fs::exists(fs::symlink_status(hidden))) << hidden;
    std::vector<std::string> after = names(in);
    std::erase(after, files.temporaryPath().filename().string());
    std::vector<std::string> expected = before;
    std::erase(expected, (in / removed.back()).filename().string());
    EXPECT_EQ(after, expected);
    EXPECT_EQ(names(outside), (std::vector<std::string>{"deeper", "kept"}));
    EXPECT_EQ(contents(outside / "kept"), "the user's own");
    EXPECT_TRUE(fs::is_directory(in / nested / "deeper"));
    files.commit();
  }
}

}  // namespace
}  // namespace apfel
