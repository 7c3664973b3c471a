// New files of a folder appear there together or not at all: the folder missing (also
// named with a separator at its end), existing with files of its own, or made by another
// program while the files are written; a name another program takes meanwhile stops them all.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "output/atomic_file.h"
#include "output/atomic_folder.h"
#include "platform/quoted_input.h"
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

}  // namespace
}  // namespace apfel
