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

// What the threads of one picture share. Rows are handed out in order, in batches, and
// before each kernel call a thread stops if a row above the next one it would compute has
// failed. So every row above a failing one
// has been taken and is computed to its end: the lowest failing row is the one a single
// thread meets.
class PictureJob {
 public:
  PictureJob(Services& services, const View& view, const Complex& z0, int16_t depth, Kernel kernel,
             PictureCounts counts, int threads, std::atomic<int>* rowsDone)
      : services_(services), depth_(depth), kernel_(kernel), batchRows_(batchRows(threads)), counts_(counts),
        rowsDone_(rowsDone) {
    // A row whose c.im overflows fails as the row itself would; no row below it is
    // computed.
    for (int row = 0; row < kRows; ++row) {
      try {
        rowsIm_[static_cast<std::size_t>(row)] = rowImaginary(view, static_cast<int16_t>(row));
      } catch (...) {
        badRow_ = row;
        badRowError_ = std::current_exception();
        break;
      }
    }
    picture_ = rowsRequest(view, z0, depth, {});
  }

  // Computes rows until none is left or a row above the next one has failed; the calling
  // thread plots too. Only plotting can throw from here.
  void work(bool plotting) {
    for (;;) {
      const int first = nextRow_.fetch_add(batchRows_, std::memory_order_relaxed);
      if (first >= kRows) return;
      const int end = std::min(first + batchRows_, int{kRows});
      for (int row = first; row < end;) {
        if (row >= firstFailing_.load(std::memory_order_relaxed)) return;
        int completed = 0;
        try {
          completed = compute(row, end);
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

  // Computes rows from `row` on before `end`, as many as the kernel completes in one call
  // (at least 1).
  int compute(int row, int end) const {
    if (row >= badRow_) std::rethrow_exception(badRowError_);
    end = std::min(end, badRow_);
    const auto first = static_cast<std::size_t>(row);
    const auto rows = static_cast<std::size_t>(end - row);
    RowsRequest request = picture_;
    request.rowsIm = std::span(rowsIm_).subspan(first, rows);
    return kernel_(request, counts_.subspan(first * kColumns, rows * kColumns));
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
  const int16_t depth_;
  const Kernel kernel_;
  const int batchRows_;  // rows taken at a time, 1..kBatchRows
  std::array<float, kRows> rowsIm_;  // c.im of each row above badRow_
  int badRow_ = kRows;  // the first row whose c.im overflows (each one below fails too), or kRows
  std::exception_ptr badRowError_;
  RowsRequest picture_;  // all but the rows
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

}  // namespace

int16_t pixelColour(int16_t iter, int16_t depth) {
  if (iter == depth) return 0;
  return static_cast<int16_t>(iter % 15 + 1);
}

RowsRequest rowsRequest(const View& view, const Complex& z0, int16_t depth, std::span<const float> rowsIm) {
  return RowsRequest{z0, view.xMin, view.step, depth, kColumns, rowsIm};
}

void plotRow(Services& services, int16_t row, std::span<const int16_t, kColumns> counts, int16_t depth) {
  for (int16_t column = 0; column < kColumns; ++column) {
    services.plotPixel(column, row, pixelColour(counts[static_cast<std::size_t>(column)], depth));
  }
}

void renderPicture(Services& services, View& view, const Complex& z0, int16_t depth, Kernel kernel) {
  deriveStep(view);
  std::array<int16_t, kColumns> counts{};
  for (int16_t row = 0; row < kRows; ++row) {
    const float rowIm = rowImaginary(view, row);
    kernel(rowsRequest(view, z0, depth, std::span(&rowIm, 1)), counts);
    plotRow(services, row, counts, depth);
  }
}

void renderPictureOnThreads(Services& services, View& view, const Complex& z0, int16_t depth, Kernel kernel,
                            PictureCounts counts, int threads, std::atomic<int>* rowsDone) {
  deriveStep(view);
  const int threadCount = std::clamp(threads, 1, int{kRows});
  PictureJob job(services, view, z0, depth, kernel, counts, threadCount, rowsDone);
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

}  // namespace apfel
