#include "render/progress_bar.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>

#include "fractal/kernel.h"
#include "platform/ending_signals.h"

namespace apfel {

namespace {

constexpr int kMaxBarWidth = 40;
constexpr int kMinBarWidth = 10;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

// The picture the count stands in (0-based) and the rows done of it.
struct Position {
  int picture;
  int rows;
  int pictureRows;
};

Position position(const ProgressPlan& plan, int rowsDone) {
  const int pictures = std::max(1, plan.pictures);
  const int before = (pictures - 1) * kScreenHeight;
  if (rowsDone < before) return {rowsDone / kScreenHeight, rowsDone % kScreenHeight, kScreenHeight};
  const int last = kScreenHeight * plan.scale;
  return {pictures - 1, std::clamp(rowsDone - before, 0, last), last};
}

std::string clock(int seconds) {
  std::array<char, 32> text{};
  if (seconds >= 3600) {
    std::snprintf(text.data(), text.size(), "%d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
  } else {
    std::snprintf(text.data(), text.size(), "%d:%02d", seconds / 60, seconds % 60);
  }
  return text.data();
}

// What a line of the bar says: "LABEL P/N", the rows "R/T" (empty for a movie's frames),
// and how far the bar is filled: `filled` of `total`.
struct LineContent {
  std::string label;
  std::string count;
  std::string rows;
  long long filled;
  long long total;
};

// The line in the layouts the width allows: "LABEL P/N [bar] R/T rows, M:SS left", then
// without the bar, then "P/N R/T M:SS"; without rows the same without them.
std::string layoutLine(const LineContent& content, int columns, std::optional<int> left) {
  const std::string& rows = content.rows;
  const std::string time = left ? clock(*left) : "";
  const std::size_t room = static_cast<std::size_t>(std::max(0, columns - 1));
  const std::string words = content.label + " " + content.count;
  const std::string tail =
      (rows.empty() ? "" : " " + rows + " rows") + (left ? (rows.empty() ? " " : ", ") + time + " left" : "");
  const std::size_t brackets = 3;  // " [" and "]"
  if (words.size() + tail.size() + brackets + kMinBarWidth <= room) {
    const int width = std::min(kMaxBarWidth, static_cast<int>(room - words.size() - tail.size() - brackets));
    const int full = static_cast<int>(content.filled * width / std::max(1LL, content.total));
    return words + " [" + std::string(static_cast<std::size_t>(full), '#') +
           std::string(static_cast<std::size_t>(width - full), '.') + "]" + tail;
  }
  if (words.size() + tail.size() <= room) return words + tail;
  std::string bare = content.count + (rows.empty() ? "" : " " + rows) + (left ? " " + time : "");
  if (bare.size() > room) bare.resize(room);
  return bare;
}

// The terminal's descriptor while a bar's line is drawn and not yet ended; -1 otherwise.
// Read by the handler of an ending signal.
std::atomic<int> openLine{-1};
static_assert(std::atomic<int>::is_always_lock_free);

// Ends the bar's line before the process ends by a signal, so that what the shell says
// of it starts a line of its own. Only write(2): it runs in the signal handler.
void endOpenLine() {
  const int terminal = openLine.exchange(-1);
  if (terminal >= 0) {
    [[maybe_unused]] const ssize_t written = write(terminal, "\n", 1);
  }
}

}  // namespace

std::string progressLine(const ProgressPlan& plan, int unitsDone, int columns, std::optional<int> left) {
  if (plan.unit == ProgressUnit::Frames) {
    // A frame counts once it is finished.
    const int frames = std::max(1, plan.pictures);
    const int done = std::clamp(unitsDone, 0, frames);
    return layoutLine({"frame", std::to_string(done) + "/" + std::to_string(frames), "", done, frames}, columns, left);
  }
  const Position at = position(plan, unitsDone);
  const std::string picture = std::to_string(at.picture + 1) + "/" + std::to_string(std::max(1, plan.pictures));
  const std::string rows = std::to_string(at.rows) + "/" + std::to_string(at.pictureRows);
  return layoutLine({"picture", picture, rows, at.rows, at.pictureRows}, columns, left);
}

std::optional<int> secondsLeft(const ProgressPlan& plan, int unitsDone, double secondsTaken) {
  if (plan.unit == ProgressUnit::Frames) {
    if (unitsDone <= 0) return std::nullopt;
    const double frames = std::max(1, plan.pictures);
    return static_cast<int>(secondsTaken * (frames - unitsDone) / unitsDone + 0.5);
  }
  const Position at = position(plan, unitsDone);
  // Work in pixels: a row of the last picture has `scale` times the columns.
  const auto pixels = [&plan](int picture, int rows) {
    return static_cast<double>(rows) * kScreenWidth * (picture + 1 == plan.pictures ? plan.scale : 1);
  };
  const double done = static_cast<double>(at.picture) * kScreenHeight * kScreenWidth + pixels(at.picture, at.rows);
  const double total = static_cast<double>(std::max(1, plan.pictures) - 1) * kScreenHeight * kScreenWidth +
                       static_cast<double>(kScreenHeight) * plan.scale * kScreenWidth * plan.scale;
  if (done <= 0) return std::nullopt;
  return static_cast<int>(secondsTaken * (total - done) / done + 0.5);
}

ProgressBar::ProgressBar(std::FILE* terminal, bool enabled, ProgressPlan plan) : terminal_(terminal), plan_(plan) {
  if (!enabled) return;
  addEndingStep(endOpenLine);
  thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

void ProgressBar::finish() {
  if (!thread_.joinable()) return;
  thread_.request_stop();
  thread_.join();
}

void ProgressBar::run(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  for (;;) {
    // Drawn every time: the time left moves on while the count stands still.
    draw(unitsDone_.load(std::memory_order_relaxed));
    // Wakes early only when the bar is finished.
    wake_.wait_for(lock, stop, kRedrawInterval, [] { return false; });
    if (stop.stop_requested()) break;
  }
  draw(unitsDone_.load(std::memory_order_relaxed));
  // Ended here, not by a signal after it.
  openLine.store(-1);
  std::fputc('\n', terminal_);
  std::fflush(terminal_);
}

int ProgressBar::columns() const {
  winsize size{};
  if (ioctl(fileno(terminal_), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

void ProgressBar::draw(int unitsDone) {
  const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start_;
  const int width = columns();
  std::string line = progressLine(plan_, unitsDone, width, secondsLeft(plan_, unitsDone, taken.count()));
  // The carriage return puts the new line over the old one; blanks cover what a longer
  // one left, as far as the width allows.
  const std::size_t length = line.size();
  const std::size_t cover = std::min(shownLength_, static_cast<std::size_t>(std::max(0, width - 1)));
  if (length < cover) line.append(cover - length, ' ');
  shownLength_ = length;
  openLine.store(fileno(terminal_));
  std::fprintf(terminal_, "\r%s", line.c_str());
  std::fflush(terminal_);
}

}  // namespace apfel
