// The files both programs write: a new file gets the permissions the user's umask gives,
// and the umask is never changed on the way (another thread may be creating a file).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "output/atomic_file.h"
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

}  // namespace
}  // namespace apfel
