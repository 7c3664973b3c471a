// apfel-render started as a process for the tests of its process-level promises (exit
// statuses, files, signals, standard output and error): a fixture with a fresh folder
// that starts the tool with its standard streams in files and waits for it. Needs
// APFEL_RENDER_BINARY and APFEL_EMULATOR (empty, or the emulator of another processor).
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/file_contents.h"
#include "tests/support/temp_folder.h"

extern char** environ;

namespace apfel::testing {

struct RunResult {
  int status = -1;  // exit status; -1 when the process did not exit normally
  int signal = 0;   // the signal that ended it
  std::string out;
  std::string err;
  long maxRssKiB = 0;  // the most memory the process held
};

class RenderToolRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.path().empty());
    dir_ = folder_.path();
  }

  std::filesystem::path file(const std::string& name) const { return dir_ / name; }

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
      std::filesystem::remove(errPath, ignored);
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
    result.out = fileContents(file("stdout"));
    result.err = fileContents(file("stderr"));
    return result;
  }

  RunResult run(const std::vector<std::string>& args) const { return finish(start(args)); }

  // Polls until `ready` holds or the started process has ended (it is left for finish to
  // reap); returns whether `ready` held. Only the process's own end stops the wait, however
  // slow the machine (or its emulator) is; ctest's timeout bounds a run that hangs.
  template <class Ready>
  bool awaitWhileRunning(pid_t pid, Ready ready) const {
    for (;;) {
      if (ready()) return true;
      siginfo_t info{};
      if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) {
        return ready();
      }
      usleep(1000);
    }
  }

  // Words put before the tool's path (and the emulator's, in a build for another
  // processor): a program that starts it.
  std::vector<std::string> wrapper;
  TempFolder folder_{"apfel-render-test"};
  std::filesystem::path dir_;
};

// What is wrong in one line, then one line that points to --help: nothing else.
inline void expectOneLineAndHelp(const std::string& err) {
  const std::size_t lineEnd = err.find('\n');
  ASSERT_NE(lineEnd, std::string::npos) << err;
  EXPECT_EQ(err.rfind("apfel-render: ", 0), 0u) << err;
  EXPECT_EQ(err.substr(lineEnd + 1), "apfel-render --help lists the options.\n") << err;
}

// A bad argument as the process shows it: status 2, the line and the pointer to --help
// on standard error, nothing on standard output.
inline void expectBadArgument(const RunResult& result) {
  EXPECT_EQ(result.status, 2);
  expectOneLineAndHelp(result.err);
  EXPECT_EQ(result.out, "");
}

// The names in a folder, sorted.
inline std::vector<std::string> namesIn(const std::filesystem::path& folder) {
  std::vector<std::string> result;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) result.push_back(entry.path().filename());
  std::sort(result.begin(), result.end());
  return result;
}

// The hidden folder a movie's frames are written into until they are all there: beside
// a folder that does not exist yet, inside one that does. Empty when there is none.
inline std::filesystem::path hiddenFramesFolder(const std::filesystem::path& folder) {
  const bool existed = std::filesystem::is_directory(folder);
  const std::filesystem::path in = existed ? folder : folder.parent_path();
  const std::string prefix = existed ? ".new." : "." + folder.filename().string() + ".";
  for (const auto& entry : std::filesystem::directory_iterator(in)) {
    if (entry.path().filename().string().starts_with(prefix)) return entry.path();
  }
  return {};
}

}  // namespace apfel::testing
