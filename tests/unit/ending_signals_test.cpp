// A program ended by a signal leaves none of its temporary files behind and ends as the
// signal would have ended it; a signal ignored or handled at its start keeps that; a file
// size limit passed is a write that failed. Each case runs in a child process.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "output/atomic_file.h"
#include "output/atomic_folder.h"
#include "output/temporary_files.h"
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

// Every signal whose default action ends the process, but SIGKILL and SIGXFSZ. (A signal
// the system cannot send at all, as an emulator may refuse the last real-time one, is
// named in a skip once the others have been checked.)
TEST(EndingSignals, RemoveTheTemporaryFilesAndEndAsTheSignalWould) {
  constexpr int kNotSent = 97;
  std::string notSent;
  for (const int signal : {SIGHUP,  SIGINT,    SIGQUIT, SIGILL,  SIGTRAP,  SIGABRT,  SIGBUS,   SIGFPE,
                           SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM,  SIGTERM,  SIGSTKFLT, SIGXCPU,
                           SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS,   SIGRTMIN, SIGRTMIN + 5, SIGRTMAX}) {
    SCOPED_TRACE(strsignal(signal));
    const testing::TempFolder folder("apfel-signal");
    ASSERT_FALSE(folder.path().empty());
    const std::filesystem::path png = folder.path() / "p.png";
    std::ofstream(png) << "the picture before";
    const int status = inChild([&] {
      // As a program starts without a sanitizer's handler of the faults.
      std::signal(signal, SIG_DFL);
      installEndingSignalHandlers();
      AtomicFile first(png);
      AtomicFile second(folder.path() / "p.raw");
      std::fputs("half a picture", first.stream());
      std::fflush(first.stream());
      if (std::filesystem::exists(png) && folder.names().size() == 3 && std::raise(signal) != 0) _exit(kNotSent);
      _exit(98);  // the files were not there to be removed
    });
    if (WIFEXITED(status) && WEXITSTATUS(status) == kNotSent) {
      notSent += std::string(notSent.empty() ? "" : ", ") + strsignal(signal);
      continue;
    }
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "wait status " << status;
    EXPECT_EQ(folder.names(), std::vector<std::string>{"p.png"});
    EXPECT_EQ(contents(png), "the picture before");
  }
  if (!notSent.empty()) GTEST_SKIP() << "the system sends no " << notSent << " (every other signal checked)";
}

// A folder being filled goes with all its files, also one still being written; the
// folder it was to become stays missing, one that exists keeps what it held.
TEST(EndingSignals, RemoveATemporaryFolderWithItsFiles) {
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "existing" : "missing");
    const testing::TempFolder root("apfel-signal");
    ASSERT_FALSE(root.path().empty());
    const std::filesystem::path folder = root.path() / "f";
    if (existing) {
      std::filesystem::create_directory(folder);
      std::ofstream(folder / "notes") << "the user's own";
    }
    const int status = inChild([&] {
      installEndingSignalHandlers();
      AtomicFolder files(folder);
      for (const char* name : {"a", "b", "c"}) std::ofstream(files.temporaryPath() / name) << name;
      AtomicFile half(files.temporaryPath() / "d");
      std::fputs("half", half.stream());
      std::fflush(half.stream());
      std::raise(SIGTERM);
      _exit(98);
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "wait status " << status;
    EXPECT_EQ(root.names(), existing ? std::vector<std::string>{"f"} : std::vector<std::string>{});
    if (existing) {
      std::vector<std::string> names;
      for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
      EXPECT_EQ(names, std::vector<std::string>{"notes"});
    }
  }
}

// While a folder's files are linked into another, a signal takes the links made so far
// away again, and only those: a file of the same name that is another file stays.
TEST(EndingSignals, TakeBackTheLinksOfATemporaryFolder) {
  const testing::TempFolder root("apfel-signal");
  ASSERT_FALSE(root.path().empty());
  const std::filesystem::path hidden = root.path() / ".new.x";
  std::ofstream(root.path() / "c") << "the user's own";
  const int status = inChild([&] {
    installEndingSignalHandlers();
    const int place = listTemporaryFolder(hidden.c_str());
    std::filesystem::create_directory(hidden);
    for (const char* name : {"a", "b", "c"}) std::ofstream(hidden / name) << name;
    if (place < 0 || !linkTemporaryFolderInto(place, root.path().c_str())) _exit(97);
    for (const char* name : {"a", "b"}) std::filesystem::create_hard_link(hidden / name, root.path() / name);
    std::raise(SIGINT);
    _exit(98);
  });
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << "wait status " << status;
  EXPECT_EQ(root.names(), std::vector<std::string>{"c"});
  EXPECT_EQ(contents(root.path() / "c"), "the user's own");
}

int handled = 0;

TEST(EndingSignals, ASignalIgnoredOrHandledAtStartStaysSo) {
  for (void (*const disposition)(int) : {SIG_IGN, +[](int) { handled = 1; }}) {
    SCOPED_TRACE(disposition == SIG_IGN ? "ignored" : "handled");
    const testing::TempFolder folder("apfel-signal");
    ASSERT_FALSE(folder.path().empty());
    const std::filesystem::path png = folder.path() / "p.png";
    const int status = inChild([&] {
      std::signal(SIGHUP, disposition);
      installEndingSignalHandlers();
      AtomicFile file(png);
      std::raise(SIGHUP);
      std::fputs("the whole picture", file.stream());
      file.commit();
      _exit(7 + handled);
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == (disposition == SIG_IGN ? 7 : 8))
        << "wait status " << status;
    EXPECT_EQ(folder.names(), std::vector<std::string>{"p.png"});
    EXPECT_EQ(contents(png), "the whole picture");
  }
}

// SIGXFSZ does not end the program: the write past the limit fails, as on a full disk,
// and the earlier file stays as it was.
TEST(EndingSignals, AFileSizeLimitPassedIsAWriteThatFailed) {
  const testing::TempFolder folder("apfel-signal");
  ASSERT_FALSE(folder.path().empty());
  const std::filesystem::path png = folder.path() / "p.png";
  std::ofstream(png) << "the picture before";
  const int status = inChild([&] {
    installEndingSignalHandlers();
    const rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    AtomicFile file(png);
    const std::string picture(3000, 'p');
    for (int i = 0; i < 3; ++i) std::fputs(picture.c_str(), file.stream());
    try {
      file.commit();
    } catch (const OutputError& error) {
      _exit(error.what() == "cannot write " + png.string() + ": File too large" ? 7 : 97);
    }
    _exit(98);
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << "wait status " << status;
  EXPECT_EQ(folder.names(), std::vector<std::string>{"p.png"});
  EXPECT_EQ(contents(png), "the picture before");
}

}  // namespace
}  // namespace apfel
