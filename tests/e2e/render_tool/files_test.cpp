// apfel-render's files: standard output and links, a file that cannot be written, and
// what a signal, a failed write, a file size limit or a killed run leaves (nothing but
// the earlier files); modes and the longest names.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/movie_reading.h"
#include "tests/support/png_reading.h"
#include "tests/support/render_tool_runs.h"

namespace {

namespace fs = std::filesystem;
using RenderTool = apfel::testing::RenderToolRuns;
using apfel::testing::fileContents;
using apfel::testing::hiddenFramesFolder;
using apfel::testing::loadPng;
using apfel::testing::namesIn;
using apfel::testing::RunResult;

// A file that cannot be written is said, its name quoted with its control characters
// escaped, with status 1.
TEST_F(RenderTool, UnwritableOutputIsStatus1) {
  const RunResult result = run({"--depth", "1", "--z0", "0,0", "--png", file("missing/dir.png").string()});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("missing/dir.png"), std::string::npos) << result.err;
  const std::string attack = "\x1b]0;PWNED\a\x1b[2J\x1b[31mOWNED\xc2\x9b" "2J\x9b" "2J\x7f";
  const RunResult unwritable = run({"--depth", "1", "--z0", "0,0", "--png", file("no").string() + attack + "/p.png"});
  EXPECT_EQ(unwritable.status, 1);
  EXPECT_NE(unwritable.err.find("\\x1b]0;PWNED\\x07"), std::string::npos) << unwritable.err;
  EXPECT_EQ(std::count(unwritable.err.begin(), unwritable.err.end(), '\n'), 1) << unwritable.err;
  for (const char byte : unwritable.err) {
    const auto code = static_cast<unsigned char>(byte);
    ASSERT_TRUE(code == '\n' || (code >= 0x20 && code < 0x7f)) << "byte " << int{code} << " of " << unwritable.err;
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
  const std::string png = fileContents(file("p.png"));
  const std::string raw = fileContents(file("p.raw"));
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
  EXPECT_TRUE(fileContents(file("q.raw")) == raw);

  fs::create_directory(file("pictures"));
  fs::create_symlink("pictures/linked.png", file("dangling"));
  fs::create_symlink("dangling", file("chain"));
  args = picture;
  args.insert(args.end(), {"--png", file("chain").string()});
  ASSERT_EQ(run(args).status, 0);
  EXPECT_TRUE(fs::is_symlink(file("chain")));
  EXPECT_TRUE(fs::is_symlink(file("dangling")));
  EXPECT_TRUE(fileContents(file("pictures/linked.png")) == png);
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
    awaitWhileRunning(pid, [&] { return temporaries() >= 2; });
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
    EXPECT_EQ(fileContents(file("p.png")), "the picture before");
    EXPECT_EQ(fileContents(file("p.raw")), "its indices before");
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
    const std::string before = fileContents(target);
    ASSERT_GT(before.size(), 4096u);
    // The 4 KiB limit lets the file be created and fail part of the way through.
    wrapper = {"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 4; exec \"$0\" \"$@\""};
    const RunResult failed = run({"--depth", "60", "--z0", "0,0", option, target.string()});
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.err.find("cannot write " + target.string()), std::string::npos) << failed.err;
    EXPECT_EQ(failed.out, "");
    EXPECT_TRUE(fileContents(target) == before) << "the earlier file is changed";
    EXPECT_EQ(folder_.names(), (std::vector<std::string>{"keep", "stderr", "stdout"}));
    wrapper.clear();
    // Without the limit the same run replaces it.
    ASSERT_EQ(run({"--depth", "60", "--z0", "0,0", option, target.string()}).status, 0);
    EXPECT_FALSE(fileContents(target) == before);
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
    awaitWhileRunning(pid, [&] { return temporaries().size() >= c.files.size(); });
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
    awaitWhileRunning(pid, framesWritten);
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
    EXPECT_EQ(namesIn(frames), written);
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
      EXPECT_NE(fileContents(file(name)), "the file before") << name;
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

}  // namespace
