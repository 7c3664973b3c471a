// The files both programs write: a new file gets the permissions the user's umask gives,
// and the umask is never changed on the way (another thread may be creating a file); a
// replaced file passes on its mode, owner and group. Temporary names say whose they are
// in a bounded length, and those of ended processes go with the next file of the target.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "output/atomic_file.h"
#include "tests/support/ended_process.h"
#include "tests/support/temp_folder.h"

namespace {

// Every call of the program's code that reads or sets the umask, counted on its way to
// the system.
std::atomic<int> umaskCalls{0};

}  // namespace

extern "C" mode_t umask(mode_t mask) {
  umaskCalls.fetch_add(1);
  return static_cast<mode_t>(syscall(SYS_umask, mask));
}

namespace apfel {
namespace {

TEST(AtomicFile, TakesTheUmaskWithoutChangingIt) {
  const testing::TempFolder folder("apfel-mode");
  ASSERT_FALSE(folder.path().empty());
  const auto before = static_cast<mode_t>(syscall(SYS_umask, 027));
  for (const mode_t mask : {mode_t{027}, mode_t{0}, mode_t{077}}) {
    SCOPED_TRACE(mask);
    syscall(SYS_umask, mask);
    umaskCalls = 0;
    std::string name = "p";  // appended: "p" + ... trips a false overlap warning of GCC 12
    name += std::to_string(mask);
    const std::filesystem::path path = folder.path() / name;
    AtomicFile file(path);
    std::fputs("picture", file.stream());
    file.commit();
    EXPECT_EQ(umaskCalls.load(), 0);
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);
  }
  syscall(SYS_umask, before);
}

std::string contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeAndCommit(const std::filesystem::path& path, const char* text) {
  AtomicFile file(path);
  std::fputs(text, file.stream());
  file.commit();
}

TEST(AtomicFile, AReplacedFileKeepsItsMode) {
  const testing::TempFolder folder("apfel-mode");
  ASSERT_FALSE(folder.path().empty());
  const auto before = static_cast<mode_t>(syscall(SYS_umask, 022));
  const std::filesystem::path path = folder.path() / "p.png";
  const std::filesystem::path link = folder.path() / "link.png";
  std::filesystem::create_symlink("p.png", link);
  for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0755}, mode_t{0604}, mode_t{0444}, mode_t{0}}) {
    for (const std::filesystem::path& written : {path, link}) {
      SCOPED_TRACE(std::to_string(mode) + " " + written.filename().string());
      std::ofstream(path) << "the picture before";
      ASSERT_EQ(chmod(path.c_str(), mode), 0);
      writeAndCommit(written, "the picture after");
      struct stat status {};
      ASSERT_EQ(stat(path.c_str(), &status), 0);
      EXPECT_EQ(status.st_mode & 07777, mode);
      EXPECT_EQ(contents(path), "the picture after");
      EXPECT_TRUE(std::filesystem::is_symlink(link));
      std::filesystem::remove(path);
    }
  }
  syscall(SYS_umask, before);
}

TEST(AtomicFile, AReplacedFileKeepsItsOwnerAndGroupWhereTheProcessMayGiveThem) {
  if (geteuid() != 0) GTEST_SKIP() << "only the superuser gives a file to another owner";
  const testing::TempFolder folder("apfel-owner");
  ASSERT_FALSE(folder.path().empty());
  const std::filesystem::path path = folder.path() / "p.png";
  std::ofstream(path) << "the picture before";
  ASSERT_EQ(chown(path.c_str(), 4321, 8765), 0);
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  writeAndCommit(path, "the picture after");
  struct stat status {};
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, 4321u);
  EXPECT_EQ(status.st_gid, 8765u);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
}

// Whose a temporary file is, and for which target, in a name no longer than 68 bytes:
// also the longest name a folder takes is written.
TEST(AtomicFile, TemporaryNamesSayWhoseTheyAreInABoundedLength) {
  const testing::TempFolder folder("apfel-names");
  ASSERT_FALSE(folder.path().empty());
  const std::string pid = std::to_string(getpid());
  std::string euros;
  for (int i = 0; i < 85; ++i) euros += "\xe2\x82\xac";  // the euro sign
  const struct {
    std::string name;
    std::string shown;  // the temporary name up to its hash, or up to the process id
    bool withHash;      // shown ends with the hash (known for a short name)
  } cases[] = {
      {"m.mp4", ".m.mp4.113e92a47901a119.", true},
      {std::string(248, 'a'), "." + std::string(32, 'a') + ".", false},
      {std::string(251, 'b') + ".png", "." + std::string(32, 'b') + ".", false},
      // 255 bytes of 3-byte characters: cut before the character that does not fit.
      {euros, "." + euros.substr(0, 30) + ".", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AtomicFile file(folder.path() / c.name);
    const std::string temporary = std::filesystem::path(file.temporaryPath()).filename();
    EXPECT_EQ(temporary.rfind(c.shown, 0), 0u) << temporary;
    const std::string rest = (c.withHash ? "" : "[0-9a-f]{16}\\.") + pid + "\\.[A-Za-z0-9]{6}";
    EXPECT_TRUE(std::regex_match(temporary.substr(c.shown.size()), std::regex(rest))) << temporary;
    EXPECT_LE(temporary.size(), 68u);
    std::fputs("the picture", file.stream());
    EXPECT_NO_THROW(file.commit());
    EXPECT_EQ(contents(folder.path() / c.name), "the picture");
  }
}

TEST(AtomicFile, TemporariesOfEndedWritersOfTheTargetGoAndNothingElse) {
  const testing::TempFolder folder("apfel-stale");
  ASSERT_FALSE(folder.path().empty());
  const pid_t ended = testing::endedProcess();
  ASSERT_GT(ended, 0);
  ASSERT_EQ(kill(ended, 0), -1);
  const std::string stem = ".m.mp4.113e92a47901a119.";
  const std::string endedPid = std::to_string(ended), livePid = std::to_string(getppid());
  const std::vector<std::string> removed{stem + endedPid + ".bCo34r", stem + endedPid + ".000000"};
  const std::vector<std::string> kept{
      "m.mp4",
      stem + livePid + ".bCo34r",                    // its writer runs
      ".m.mp4.113e92a47901a118." + endedPid + ".bCo34r",  // another target's
      ".n.mp4.d865448f99aa86ec." + endedPid + ".bCo34r",  // another target's
      ".m.mp4." + endedPid + ".bCo34r",
      stem + endedPid + ".bCo34",
      stem + endedPid + ".bCo34r.png",
      stem + endedPid + "x.bCo34r",
      stem + "0" + endedPid + ".bCo34r",
      stem + ".bCo34r",
      stem + endedPid + ".bCo-4r",
  };
  for (const auto& name : removed) std::ofstream(folder.path() / name) << "a movie cut off";
  for (const auto& name : kept) std::ofstream(folder.path() / name) << "not ours to remove";
  // A folder of that name is no temporary file.
  const std::string notAFile = stem + endedPid + ".Folder";
  std::filesystem::create_directory(folder.path() / notAFile);
  {
    AtomicFile file(folder.path() / "m.mp4");
    for (const auto& name : removed) EXPECT_FALSE(std::filesystem::exists(folder.path() / name)) << name;
  }
  std::vector<std::string> left = kept;
  left.push_back(notAFile);
  std::sort(left.begin(), left.end());
  EXPECT_EQ(folder.names(), left);
}

}  // namespace
}  // namespace apfel
