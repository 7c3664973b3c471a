// apfel-render's progress bar and time on standard error: only when asked or on a
// terminal, fitting its width, and its line ended also by a signal that ends the tool.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/render_tool_runs.h"

namespace {

using RenderTool = apfel::testing::RenderToolRuns;
using apfel::testing::fileContents;
using apfel::testing::RunResult;

TEST_F(RenderTool, TimeGoesToStandardErrorOnlyWhenAsked) {
  const std::vector<std::string> picture{"--depth", "20", "--z0", "0,0", "--zoom", "0,0,639,479"};
  const RunResult quiet = run(picture);
  ASSERT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "") << "no progress bar when standard error is a file";
  std::vector<std::string> args = picture;
  args.push_back("--time");
  const RunResult timed = run(args);
  ASSERT_EQ(timed.status, 0);
  EXPECT_TRUE(std::regex_match(timed.err, std::regex("render time: [0-9]+\\.[0-9]{3} s\n"))) << timed.err;
  EXPECT_EQ(timed.out, quiet.out);
}

// A pseudo-terminal in raw mode, so the bytes arrive as written.
struct Terminal {
  int master = -1;
  int slave = -1;
  ~Terminal() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
  bool open() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return false;
    const char* name = ptsname(master);
    if (name == nullptr) return false;
    slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios mode{};
    if (slave < 0 || tcgetattr(slave, &mode) != 0) return false;
    cfmakeraw(&mode);
    return tcsetattr(slave, TCSANOW, &mode) == 0;
  }
  // Everything written until the last writer closes its end (read then fails with EIO).
  std::string drain() {
    std::string text;
    std::array<char, 4096> buffer{};
    for (;;) {
      const ssize_t got = read(master, buffer.data(), buffer.size());
      if (got > 0) {
        text.append(buffer.data(), static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        return text;
      }
    }
  }
};

// The bar counts the rows of the picture being computed (the last; the ones before only
// lead to its window), 480 x N at scale N, and fits the terminal's width: each redraw returns to the line's
// start and is never wider than the terminal (it would wrap and leave a line behind).
TEST_F(RenderTool, ProgressBarOnATerminalFitsItsWidthEndsFullAndLeavesTheOutputAlone) {
  const struct {
    const char* scale;
    unsigned short columns;
    const char* last;
  } cases[] = {
      {"", 100, "picture 1/1 [########################################] 480/480 rows, 0:00 left"},
      {"3", 100, "picture 1/1 [########################################] 1440/1440 rows, 0:00 left"},
      {"3", 60, "picture 1/1 [###################] 1440/1440 rows, 0:00 left"},
      {"3", 30, "1/1 1440/1440 0:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.scale) + " at " + std::to_string(c.columns));
    std::vector<std::string> picture{"--depth", "100", "--z0", "0,0", "--zoom", "100,60,419,300", "--raw",
                                     file("t.raw").string()};
    if (*c.scale != '\0') picture.insert(picture.end(), {"--scale", c.scale});
    const RunResult plain = run(picture);
    ASSERT_EQ(plain.status, 0);
    const std::string plainRaw = fileContents(file("t.raw"));

    Terminal terminal;
    ASSERT_TRUE(terminal.open());
    const winsize size{30, c.columns, 0, 0};
    ASSERT_EQ(ioctl(terminal.slave, TIOCSWINSZ, &size), 0);
    const pid_t pid = start(picture, terminal.slave);
    close(terminal.slave);
    terminal.slave = -1;
    const std::string bar = terminal.drain();
    const RunResult result = finish(pid);
    ASSERT_EQ(result.status, 0);
    EXPECT_EQ(result.out, plain.out);
    EXPECT_TRUE(fileContents(file("t.raw")) == plainRaw);

    // The count never goes back; the last state is the last picture complete, and the
    // line is ended.
    ASSERT_FALSE(bar.empty());
    EXPECT_EQ(bar[0], '\r');
    // In any of the layouts, as the width and the time left allow.
    const std::regex line("(?:picture )?(1)/1 (?:\\[[#.]*\\] )?([0-9]+)/[0-9]+(?: rows)?(?:,? [0-9:]+(?: left)?)? *\n?");
    int previous = -1;
    for (std::size_t at = 1; at <= bar.size();) {
      const std::size_t end = std::min(bar.find('\r', at), bar.size());
      const std::string segment = bar.substr(at, end - at);
      std::smatch parts;
      ASSERT_TRUE(std::regex_match(segment, parts, line)) << "'" << segment << "'";
      EXPECT_LT(segment.size() - (segment.ends_with('\n') ? 1 : 0), std::size_t{c.columns}) << segment;
      const int total = (std::stoi(parts[1]) - 1) * 100000 + std::stoi(parts[2]);
      EXPECT_GE(total, previous) << segment;
      previous = total;
      at = end + 1;
    }
    // Blanks cover what a longer line before it left.
    std::string last = bar.substr(bar.rfind('\r') + 1);
    ASSERT_TRUE(last.ends_with('\n'));
    last.pop_back();
    while (last.ends_with(' ')) last.pop_back();
    EXPECT_EQ(last, c.last);
  }
}

// An ending signal during a movie ends the progress bar's line first, so that the
// shell's word on the signal starts a line of its own.
TEST_F(RenderTool, AnEndingSignalEndsTheProgressBarsLine) {
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    Terminal terminal;
    ASSERT_TRUE(terminal.open());
    const winsize size{30, 100, 0, 0};
    ASSERT_EQ(ioctl(terminal.slave, TIOCSWINSZ, &size), 0);
    const pid_t pid = start({"--depth", "3000", "--z0", "0,0", "--zoom", "233,223,237,226", "--scale", "4",
                             "--threads", "1", "--kernel", "scalar", "--seconds", "30", "--frames",
                             file("f").string()},
                            terminal.slave);
    close(terminal.slave);
    terminal.slave = -1;
    // The bar is drawn at once; the first bytes of it say that it is there.
    std::string bar;
    std::array<char, 256> buffer{};
    while (bar.find("frame 0/900") == std::string::npos) {
      const ssize_t got = read(terminal.master, buffer.data(), buffer.size());
      ASSERT_GT(got, 0);
      bar.append(buffer.data(), static_cast<std::size_t>(got));
    }
    kill(pid, signal);
    bar += terminal.drain();
    EXPECT_EQ(finish(pid).signal, signal);
    EXPECT_TRUE(bar.ends_with('\n')) << bar.substr(bar.rfind('\r'));
    EXPECT_EQ(std::count(bar.begin(), bar.end(), '\n'), 1);
  }
}

}  // namespace
