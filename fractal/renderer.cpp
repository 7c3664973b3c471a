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

// What the threads of one picture share. Rows are handed out in order, one at a time for a
// row kernel, in batches for a rows kernel, and before each kernel call a thread stops if
// a row above the next one it would compute has failed. So every row above a failing one
// has been taken and is computed to its end: the lowest failing row is the one a single
// thread meets.
class PictureJob {
 public:
  PictureJob(Services& services, const View& view, const Complex& z0, int16_t depth, RowKernel rowKernel,
             RowsKernel rowsKernel, PictureCounts counts, int threads, std::atomic<int>* rowsDone)
      : services_(services), view_(view), z0_(z0), depth_(depth), rowKernel_(rowKernel), rowsKernel_(rowsKernel),
        batchRows_(rowsKernel != nullptr ? batchRows(threads) : 1), counts_(counts), rowsDone_(rowsDone) {}

  // Computes rows until none is left or a row above the next one has failed; the calling
  // thread plots too. Only plotting can throw from here.
  void work(bool plotting) {
    std::array<RowRequest, kBatchRows> requests;
    for (;;) {
      const int first = nextRow_.fetch_add(batchRows_, std::memory_order_relaxed);
      if (first >= kRows) return;
      const int end = std::min(first + batchRows_, int{kRows});
      for (int row = first; row < end; ++row) {
        requests[static_cast<std::size_t>(row - first)] = rowRequest(view_, z0_, depth_, static_cast<int16_t>(row));
      }
      for (int row = first; row < end;) {
        if (row >= firstFailing_.load(std::memory_order_relaxed)) return;
        int completed = 0;
        try {
          completed = compute(std::span(requests).subspan(static_cast<std::size_t>(row - first),
                                                          static_cast<std::size_t>(end - row)),
                              row);
        } catch (...) {
          fail(row, std::current_exception());
          return;
        }
        for (int done = row + completed; row < done; ++row) {
          ready_[static_cast<std::size_t>(row)].store(true, std::memory_order_release);
        }
        if (rowsDone_ != nullptr) rowsDone_->fetch_add(completed, std::memory_order_relaxed);
        if (plotting) plotReadyRows();
      }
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

  // No thread computes another row.
  void stop() noexcept { lowerFirstFailing(0); }

  // After all threads have been joined.
  void throwFailure() const {
    if (error_) std::rethrow_exception(error_);
  }

 private:
  // Rows taken at a time by each of `threads` threads: kBatchRows, but fewer with many
  // threads, so that at least 8 batches a thread keep the threads busy alike to the end.
  static int batchRows(int threads) { return std::clamp(kRows / (8 * threads), 1, kBatchRows); }

  std::span<int16_t, kColumns> rowCounts(int row) const {
    return counts_.subspan(static_cast<std::size_t>(row) * kColumns).first<kColumns>();
  }

  // Computes rows from `row` on, as many as the kernel completes in one call (at least 1).
  int compute(std::span<const RowRequest> requests, int row) const {
    if (rowsKernel_ == nullptr) {
      rowKernel_(requests.front(), rowCounts(row));
      return 1;
    }
    return rowsKernel_(requests, counts_.subspan(static_cast<std::size_t>(row) * kColumns,
                                                 requests.size() * std::size_t{kColumns}));
  }

  void lowerFirstFailing(int row) noexcept {
    int current = firstFailing_.load(std::memory_order_relaxed);
    while (row < current && !firstFailing_.compare_exchange_weak(current, row, std::memory_order_relaxed)) {
    }
  }

  void fail(int row, std::exception_ptr error) noexcept {
    lowerFirstFailing(row);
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
  const RowKernel rowKernel_;    // used when there is no rows kernel
  const RowsKernel rowsKernel_;  // or nullptr
  const int batchRows_;          // rows taken at a time, 1..kBatchRows
  const PictureCounts counts_;
  std::atomic<int>* const rowsDone_;
  std::atomic<int> nextRow_{0};
  std::atomic<int> firstFailing_{kRows};  // no row from this one on is computed any more
  std::array<std::atomic<bool>, kRows> ready_{};  // a row's counts are complete
  int plotted_ = 0;  // rows plotted so far, from the top
  std::mutex errorMutex_;
  int errorRow_ = kRows;  // the row of error_; kRows while there is none
  std::exception_ptr error_;
};

// Draws the picture with a job for the given kernel(s), see renderPictureOnThreads.
void runPictureJob(Services& services, View& view, const Complex& z0, int16_t depth, RowKernel rowKernel,
                   RowsKernel rowsKernel, PictureCounts counts, int threads, std::atomic<int>* rowsDone) {
  deriveStep(view);
  const int threadCount = std::clamp(threads, 1, int{kRows});
  PictureJob job(services, view, z0, depth, rowKernel, rowsKernel, counts, threadCount, rowsDone);
  {
    // Declared after the job, so they are joined before it goes, also when a thread
    // cannot be started.
    std::vector<std::jthread> helpers;
    const int helperCount = threadCount - 1;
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
  runPictureJob(services, view, z0, depth, kernel, nullptr, counts, threads, rowsDone);
}

void renderPictureOnThreads(Services& services, View& view, const Complex& z0, int16_t depth, RowsKernel kernel,
                            PictureCounts counts, int threads, std::atomic<int>* rowsDone) {
  runPictureJob(services, view, z0, depth, nullptr, kernel, counts, threads, rowsDone);
}

}  // namespace apfel
