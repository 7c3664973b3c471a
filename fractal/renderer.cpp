#include "fractal/renderer.h"

#include <algorithm>
#include <array>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/services.h"

namespace apfel {

namespace {

// What the threads of one picture share. Rows are handed out in order, and a thread looks
// at the stop flag only before it takes a row, so every row above a failing one has been
// taken and runs to its end: the lowest failing row is the one a single thread meets.
class PictureJob {
 public:
  PictureJob(Services& services, const View& view, const Complex& z0, int16_t depth, RowKernel kernel,
             PictureCounts counts, std::atomic<int>* rowsDone)
      : services_(services), view_(view), z0_(z0), depth_(depth), kernel_(kernel), counts_(counts),
        rowsDone_(rowsDone) {}

  // Computes rows until none is left or a row has failed; the calling thread plots too.
  // Only plotting can throw from here.
  void work(bool plotting) {
    while (!stopped_.load(std::memory_order_relaxed)) {
      const int row = nextRow_.fetch_add(1, std::memory_order_relaxed);
      if (row >= kRows) return;
      try {
        kernel_(rowRequest(view_, z0_, depth_, static_cast<int16_t>(row)), rowCounts(row));
      } catch (...) {
        fail(row, std::current_exception());
        return;
      }
      ready_[static_cast<std::size_t>(row)].store(true, std::memory_order_release);
      if (rowsDone_ != nullptr) rowsDone_->fetch_add(1, std::memory_order_relaxed);
      if (plotting) plotReadyRows();
    }
  }

  // On the calling thread only: plots the rows from the next one to plot on, while they
  // are ready. Once all threads are joined, that is every row above the first failing one.
  void plotReadyRows() {
    while (plotted_ < kRows && ready_[static_cast<std::size_t>(plotted_)].load(std::memory_order_acquire)) {
      plotRow(services_, static_cast<int16_t>(plotted_), rowCounts(plotted_), depth_);
      ++plotted_;
    }
  }

  void stop() { stopped_.store(true, std::memory_order_relaxed); }

  // After all threads have been joined.
  void throwFailure() const {
    if (error_) std::rethrow_exception(error_);
  }

 private:
  std::span<int16_t, kColumns> rowCounts(int row) const {
    return counts_.subspan(static_cast<std::size_t>(row) * kColumns).first<kColumns>();
  }

  void fail(int row, std::exception_ptr error) noexcept {
    stop();
    const std::lock_guard lock(errorMutex_);
    if (row < errorRow_) {
      errorRow_ = row;
      error_ = std::move(error);
    }
  }

  Services& services_;
  const View& view_;
  const Complex& z0_;
  const int16_t depth_;
  const RowKernel kernel_;
  const PictureCounts counts_;
  std::atomic<int>* const rowsDone_;
  std::atomic<int> nextRow_{0};
  std::atomic<bool> stopped_{false};
  std::array<std::atomic<bool>, kRows> ready_{};  // a row's counts are complete
  int plotted_ = 0;  // rows plotted so far, from the top
  std::mutex errorMutex_;
  int errorRow_ = kRows;  // the row of error_; kRows while there is none
  std::exception_ptr error_;
};

}  // namespace

int16_t pixelColour(int16_t iter, int16_t depth) {
  if (iter == depth) return 0;
  return static_cast<int16_t>(iter % 15 + 1);
}

void deriveStep(View& view) {
  view.step = storeRounded((static_cast<long double>(view.xMax) - view.xMin) / 640.0L);
}

float rowImaginary(const View& view, int16_t row) {
  return storeRounded(static_cast<long double>(view.yMax) - static_cast<long double>(row) * view.step);
}

RowRequest rowRequest(const View& view, const Complex& z0, int16_t depth, int16_t row) {
  return RowRequest{z0, view.xMin, view.step, rowImaginary(view, row), depth};
}

void plotRow(Services& services, int16_t row, std::span<const int16_t, kColumns> counts, int16_t depth) {
  for (int16_t column = 0; column < kColumns; ++column) {
    services.plotPixel(column, row, pixelColour(counts[static_cast<std::size_t>(column)], depth));
  }
}

void renderPicture(Services& services, View& view, const Complex& z0, int16_t depth, RowKernel kernel) {
  deriveStep(view);
  std::array<int16_t, kColumns> counts{};
  for (int16_t row = 0; row < kRows; ++row) {
    kernel(rowRequest(view, z0, depth, row), counts);
    plotRow(services, row, counts, depth);
  }
}

void renderPictureOnThreads(Services& services, View& view, const Complex& z0, int16_t depth, RowKernel kernel,
                            PictureCounts counts, int threads, std::atomic<int>* rowsDone) {
  deriveStep(view);
  PictureJob job(services, view, z0, depth, kernel, counts, rowsDone);
  {
    // Declared after the job, so they are joined before it goes, also when a thread
    // cannot be started.
    std::vector<std::jthread> helpers;
    const int helperCount = std::clamp(threads, 1, int{kRows}) - 1;
    helpers.reserve(static_cast<std::size_t>(helperCount));
    try {
      for (int i = 0; i < helperCount; ++i) helpers.emplace_back([&job] { job.work(false); });
    } catch (...) {
      job.stop();
      throw;
    }
    try {
      job.work(true);
    } catch (...) {
      job.stop();
      throw;
    }
  }
  job.plotReadyRows();
  job.throwFailure();
}

}  // namespace apfel
