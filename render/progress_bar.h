// The progress bar of apfel-render on standard error: which picture of how many, how
// many rows of the picture being computed are done (for a movie, how many frames), and
// the time left. Drawn only when
// standard error is a terminal, in one line that fits its width.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace apfel {

// What the bar counts: the rows of the pictures, or the finished frames of a movie.
enum class ProgressUnit { Rows, Frames };

// The pictures of a run: all but the last have 480 rows of 640 pixels, the last one
// 480 * scale rows of 640 * scale pixels; or the frames of a movie.
struct ProgressPlan {
  int pictures = 1;
  int scale = 1;
  ProgressUnit unit = ProgressUnit::Rows;
};

// The line of the bar after unitsDone rows over all pictures (or frames), for a terminal
// `columns` wide: never longer than columns - 1, so that it never wraps. As the terminal narrows
// the bar goes first, then the words: e.g.
// "picture 2/2 [##########..............................] 360/1440 rows, 0:12 left",
// "picture 2/2 360/1440 rows, 0:12 left", "2/2 360/1440 0:12". secondsLeft is left out
// when unknown.
std::string progressLine(const ProgressPlan& plan, int unitsDone, int columns, std::optional<int> secondsLeft);

// The time left, from the time taken so far and the pixels done of all pictures (the
// frames done of a movie); unknown before the first row (frame) is done.
std::optional<int> secondsLeft(const ProgressPlan& plan, int unitsDone, double secondsTaken);

class ProgressBar {
 public:
  // Draws nothing when not enabled. Otherwise a thread of its own draws the bar at once
  // and redraws it at most ten times a second.
  ProgressBar(std::FILE* terminal, bool enabled, ProgressPlan plan);
  ~ProgressBar() { finish(); }
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  // What the renderer counts, in the plan's unit: finished rows over all pictures, or
  // finished frames.
  std::atomic<int>& unitsDone() { return unitsDone_; }

  // Draws the bar once more as it stands and ends its line; nothing more is drawn after.
  void finish();

 private:
  void run(std::stop_token stop);
  void draw(int unitsDone);
  int columns() const;

  std::FILE* const terminal_;
  const ProgressPlan plan_;
  const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::size_t shownLength_ = 0;  // of the line last drawn, blanked over by a shorter one
  std::atomic<int> unitsDone_{0};
  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::jthread thread_;  // last: starts once everything it uses exists
};

}  // namespace apfel
