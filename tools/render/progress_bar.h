// The progress bar of apfel-render on standard error: which picture of how many, and how
// many of its rows are done. Drawn only when standard error is a terminal.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

namespace apfel {

class ProgressBar {
 public:
  // Draws nothing when not enabled. Otherwise a thread of its own draws the bar at once
  // and redraws it at most ten times a second, when the count has changed.
  ProgressBar(std::FILE* terminal, bool enabled, int pictures);
  ~ProgressBar() { finish(); }
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  // What the renderer counts: finished rows over all pictures, 480 per picture.
  std::atomic<int>& rowsDone() { return rowsDone_; }

  // Draws the bar once more as it stands and ends its line; nothing more is drawn after.
  void finish();

 private:
  void run(std::stop_token stop);
  void draw(int rowsDone);

  std::FILE* const terminal_;
  const int pictures_;
  std::atomic<int> rowsDone_{0};
  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::jthread thread_;  // last: starts once everything it uses exists
};

// The bar's line for a count of finished rows over all pictures, e.g.
// "picture 1/2 [##########..............................] 120/480 rows".
std::string progressLine(int rowsDone, int pictures);

}  // namespace apfel
