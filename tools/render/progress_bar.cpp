/*
 * Draws a text progress bar from a thread of its own while the renderer counts finished rows in a
 * shared atomic. The thread polls that count, redraws when it has changed and sleeps in between.
 * finish() requests a stop and joins the thread.
 */
#include "tools/render/progress_bar.h"

#include <algorithm>
#include <array>
#include <chrono>

#include "fractal/kernel.h"

namespace apfel {

namespace {

constexpr int kBarWidth = 40;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

}  // namespace

std::string progressLine(int rowsDone, int pictures) {
  // With two pictures, 600 rows give index 1 (shown as 2), 120 rows and 10 filled cells; at 960
  // the clamp keeps index 1 with 480 rows.
  const int picture = std::clamp(rowsDone / kRows, 0, pictures - 1);
  const int rows = std::clamp(rowsDone - picture * kRows, 0, kRows);
  const int filled = rows * kBarWidth / kRows;
  std::array<char, 128> text{};
  std::snprintf(text.data(), text.size(), "picture %d/%d [%s%s] %3d/%d rows", picture + 1, pictures,
                std::string(static_cast<std::size_t>(filled), '#').c_str(),
                std::string(static_cast<std::size_t>(kBarWidth - filled), '.').c_str(), rows, kRows);
  return text.data();
}

ProgressBar::ProgressBar(std::FILE* terminal, bool enabled, int pictures)
    : terminal_(terminal), pictures_(std::max(1, pictures)) {
  if (enabled) thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

void ProgressBar::finish() {
  // Not joinable when the bar is disabled or already finished, so the destructor's repeated call
  // does nothing.
  if (!thread_.joinable()) return;
  thread_.request_stop();
  thread_.join();
}

void ProgressBar::run(std::stop_token stop) {
  int shown = -1;
  std::unique_lock lock(mutex_);
  for (;;) {
    const int now = rowsDone_.load(std::memory_order_relaxed);
    if (now != shown) draw(now);
    shown = now;
    // Wakes early only when the bar is finished.
    wake_.wait_for(lock, stop, kRedrawInterval, [] { return false; });
    if (stop.stop_requested()) break;
  }
  // Picks up rows counted since the last redraw, so the line left behind shows the final count.
  draw(rowsDone_.load(std::memory_order_relaxed));
  std::fputc('\n', terminal_);
  std::fflush(terminal_);
}

void ProgressBar::draw(int rowsDone) {
  // The carriage return puts the new line over the old one; its length never shrinks.
  std::fprintf(terminal_, "\r%s", progressLine(rowsDone, pictures_).c_str());
  std::fflush(terminal_);
}

}  // namespace apfel
