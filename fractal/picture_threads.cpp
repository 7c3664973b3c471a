#include "fractal/picture_threads.h"

#include <algorithm>
#include <exception>
#include <mutex>

#include "platform/services.h"

namespace apfel {

namespace {

// What the threads of one picture share. Rows are handed out in order, in batches, and
// before each kernel call a thread stops if a row above the next one it would compute has
// failed. So every row above a failing one has been taken and is computed to its end: the
// lowest failing row is the one a single thread meets.
class PictureJob final : public WorkerThreads::Task {
 public:
  PictureJob(Services& services, const View& view, const Complex& z0, int16_t depth, Kernel kernel,
             PictureCounts counts, int threads, std::atomic<int>* rowsDone)
      : services_(services), depth_(depth), kernel_(kernel), batchRows_(batchRows(threads)), counts_(counts),
        rowsDone_(rowsDone) {
    // A row whose c.im overflows fails as the row itself would; no row below it is
    // computed.
    for (int row = 0; row < kRows; ++row) {
      try {
        rowsIm_[static_cast<std::size_t>(row)] = rowImaginary(view, row);
      } catch (...) {
        badRow_ = row;
        badRowError_ = std::current_exception();
        break;
      }
    }
    picture_ = rowsRequest(view, z0, depth, {});
  }

  // On a worker thread.
  void run() noexcept override { work(false); }

  // Computes rows until none is left or a row above the next one has failed; with
  // `plotting`, on the calling thread, it plots the ready rows after each kernel call. Only
  // plotting can throw from here.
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
        if (plotting) {
          plotReadyRows();
        } else {
          announce();
        }
      }
    }
  }

  // On the calling thread only: plots the rows from the next one to plot on, while they
  // are ready. Once all threads are parked, that is every row above the first failing one.
  void plotReadyRows() {
    while (plotted_ < kRows && ready_[static_cast<std::size_t>(plotted_)].load(std::memory_order_acquire)) {
      plotRow(services_, static_cast<int16_t>(plotted_), rowCounts(plotted_), depth_);
      ++plotted_;
    }
  }

  // On the calling thread while the workers compute: plots each row as soon as it and the
  // rows above it are ready, sleeping in between, until every row above the first failing
  // one (all, without a failure) is plotted.
  void plotAsReady() {
    for (;;) {
      const uint32_t seen = progress_.load(std::memory_order_acquire);
      plotReadyRows();
      if (plotted_ >= firstFailing_.load(std::memory_order_acquire)) return;
      progress_.wait(seen, std::memory_order_acquire);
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
    {
      const std::lock_guard lock(errorMutex_);
      if (row < errorRow_) {
        errorRow_ = row;
        error_ = std::move(error);
      }
    }
    lowerFirstFailing(row);
    announce();
  }

  // Wakes the plotting thread after rows have become ready or a row has failed.
  void announce() noexcept {
    progress_.fetch_add(1, std::memory_order_release);
    progress_.notify_one();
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
  std::atomic<uint32_t> progress_{0};  // goes up after rows have become ready or failed
  int plotted_ = 0;  // rows plotted so far, from the top
  std::mutex errorMutex_;
  int errorRow_ = kRows;  // the row of error_; kRows while there is none
  std::exception_ptr error_;
};

}  // namespace

PictureThreads::PictureThreads(int threads)
    : threads_(std::clamp(threads, 1, int{kRows})),
      counts_(std::make_unique<std::array<int16_t, kPicturePixels>>()),
      workers_(threads_ > 1 ? threads_ : 0) {}

PictureThreads::~PictureThreads() = default;

void PictureThreads::render(Services& services, View& view, const Complex& z0, int16_t depth, Kernel kernel,
                            std::atomic<int>* rowsDone) {
  deriveStep(view);
  PictureJob job(services, view, z0, depth, kernel, *counts_, threads_, rowsDone);
  if (workers_.count() == 0) {
    job.work(true);
  } else {
    workers_.start(job);
    try {
      job.plotAsReady();
    } catch (...) {
      job.stop();
      workers_.wait();
      throw;
    }
    workers_.wait();
  }
  job.plotReadyRows();
  job.throwFailure();
}

}  // namespace apfel
