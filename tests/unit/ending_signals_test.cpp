// A program ended by a signal from outside leaves none of its temporary files behind and
// ends as the signal would have ended it; a signal ignored at its start stays ignored.
// Each case runs in a child process that the signal really ends.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "output/atomic_file.h"
#include "platform/ending_signals.h"
#include "tests/support/temp_folder.h"

namespace apfel {
namespace {

std::string contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs `child` in a child process and returns its wait status.
template <typename Child>
int inChild(Child child) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    child();
    _exit(99);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

TEST(EndingSignals, RemoveTheTemporaryFilesAndEndAsTheSignalWould) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
    SCOPED_TRACE(signal);
    const testing::TempFolder folder("apfel-signal");
    ASSERT_FALSE(folder.path().empty());
    const std::filesystem::path png = folder.path() / "p.png";
    std::ofstream(png) << "the picture before";
    const int status = inChild([&] {
      installEndingSignalHandlers();
      AtomicFile first(png);
      AtomicFile second(folder.path() / "p.raw");
      std::fputs("half a picture", first.stream());
      std::fflush(first.stream());
      if (std::filesystem::exists(png) && folder.names().size() == 3) std::raise(signal);
      _exit(98);  // the files were not there to be removed
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "wait status " << status;
    EXPECT_EQ(folder.names(), std::vector<std::string>{"p.png"});
    EXPECT_EQ(contents(png), "the picture before");
  }
}

TEST(EndingSignals, ASignalIgnoredAtStartStaysIgnored) {
  const testing::TempFolder folder("apfel-signal");
  ASSERT_FALSE(folder.path().empty());
  const std::filesystem::path png = folder.path() / "p.png";
  const int status = inChild([&] {
    std::signal(SIGHUP, SIG_IGN);
    installEndingSignalHandlers();
    AtomicFile file(png);
    std::raise(SIGHUP);
    std::fputs("the whole picture", file.stream());
    file.commit();
    _exit(7);
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << "wait status " << status;
  EXPECT_EQ(folder.names(), std::vector<std::string>{"p.png"});
  EXPECT_EQ(contents(png), "the whole picture");
}

}  // namespace
}  // namespace apfel
