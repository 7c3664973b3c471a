#include "tools/render/scaled_render.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <vector>

#include "fractal/renderer.h"
#include "fractal/worker_threads.h"

namespace apfel {

namespace {

// Rows a worker takes at a time: enough for the kernel's lanes to work on several rows,
// few enough that the window stays small.
constexpr int kBatchRows = 4;
// The window's palette indices: the workers may run this far ahead of the writer, which
// rides out a moment in which the writer is slow (a whole picture at small scales).
constexpr int kWindowBytes = 4 << 20;

// The window of rows in flight: row r lives in slot r % slots_ from the moment a worker
// takes it until the writer has handed it over. Rows are taken in order and handed over
// in order, so a worker waits for its slots only behind rows that are already taken.
class ScaledJob final : public WorkerThreads::Task {
 public:
  ScaledJob(const View& scaled, const Complex& z0, int16_t depth, int scale, Kernel kernel, int threads)
      : columns_(kColumns * scale), rows_(kRows * scale),
        slots_(std::max(2 * kBatchRows * threads, kWindowBytes / columns_)), depth_(depth), kernel_(kernel),
        request_{z0, scaled.xMin, scaled.step, depth, columns_, {}}, scaled_(scaled),
        pixels_(static_cast<std::size_t>(slots_) * static_cast<std::size_t>(columns_)),
        ready_(static_cast<std::size_t>(slots_), 0) {}

  // On each worker thread: takes rows until none is left or the job has stopped.
  void run() noexcept override {
    std::vector<float> rowsIm(kBatchRows);
    std::vector<int16_t> counts(static_cast<std::size_t>(kBatchRows) * static_cast<std::size_t>(columns_));
    for (;;) {
      const int first = take();
      if (first >= rows_) return;
      const int end = std::min(first + kBatchRows, rows_);
      try {
        for (int row = first; row < end; ++row) {
          rowsIm[static_cast<std::size_t>(row - first)] = rowImaginary(scaled_, row);
        }
        for (int row = first; row < end;) {
          if (stopped_.load(std::memory_order_relaxed)) return;
          RowsRequest request = request_;
          request.rowsIm = std::span(rowsIm).subspan(static_cast<std::size_t>(row - first),
                                                     static_cast<std::size_t>(end - row));
          const int completed = kernel_(request, counts);
          const auto width = static_cast<std::size_t>(columns_);
          for (int i = 0; i < completed; ++i) {
            colour(row + i, std::span(counts).subspan(static_cast<std::size_t>(i) * width, width));
          }
          row += completed;
        }
      } catch (...) {
        fail(first, std::current_exception());
        return;
      }
    }
  }

  // On the calling thread: hands the rows over in order as they become ready.
  void writeRows(const RowWriter& write, std::atomic<int>* rowsDone) {
    for (int row = 0; row < rows_; ++row) {
      const std::size_t slot = static_cast<std::size_t>(row % slots_);
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return ready_[slot] != 0 || error_; });
        if (error_) return;
      }
      try {
        write(std::span(pixels_).subspan(slot * static_cast<std::size_t>(columns_), static_cast<std::size_t>(columns_)));
      } catch (...) {
        fail(rows_, std::current_exception());
        return;
      }
      {
        const std::lock_guard lock(mutex_);
        ready_[slot] = 0;
        written_ = row + 1;
      }
      changed_.notify_all();
      if (rowsDone != nullptr) rowsDone->fetch_add(1, std::memory_order_relaxed);
    }
  }

  void throwFailure() const {
    if (error_) std::rethrow_exception(error_);
  }

 private:
  // The first of the next rows, once their slots are free; rows_ when none is left or
  // the job has stopped.
  int take() {
    std::unique_lock lock(mutex_);
    const int first = next_;
    if (first >= rows_ || stopped_.load(std::memory_order_relaxed)) return rows_;
    next_ = std::min(first + kBatchRows, rows_);
    const int end = next_;
    changed_.wait(lock, [&] { return end <= written_ + slots_ || stopped_.load(std::memory_order_relaxed); });
    return stopped_.load(std::memory_order_relaxed) ? rows_ : first;
  }

  void colour(int row, std::span<const int16_t> counts) {
    const std::size_t slot = static_cast<std::size_t>(row % slots_);
    uint8_t* out = pixels_.data() + slot * static_cast<std::size_t>(columns_);
    for (std::size_t i = 0; i < counts.size(); ++i) out[i] = static_cast<uint8_t>(pixelColour(counts[i], depth_));
    {
      const std::lock_guard lock(mutex_);
      ready_[slot] = 1;
    }
    changed_.notify_all();
  }

  // Stops every thread; the exception of the lowest row is kept.
  void fail(int row, std::exception_ptr error) {
    {
      const std::lock_guard lock(mutex_);
      stopped_.store(true, std::memory_order_relaxed);
      if (error && row < errorRow_) {
        errorRow_ = row;
        error_ = std::move(error);
      }
    }
    changed_.notify_all();
  }

  const int32_t columns_;
  const int rows_;
  const int slots_;
  const int16_t depth_;
  const Kernel kernel_;
  const RowsRequest request_;  // all but the rows
  const View scaled_;
  std::vector<uint8_t> pixels_;  // slots_ rows of palette indices
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<char> ready_;  // per slot: its row is coloured and not yet written
  int next_ = 0;             // the next row to take
  int written_ = 0;          // rows handed over so far
  std::atomic<bool> stopped_{false};
  int errorRow_ = 1 << 30;
  std::exception_ptr error_;
};

}  // namespace

View renderScaled(const View& view, const Complex& z0, int16_t depth, int scale, Kernel kernel, int threads,
                  const RowWriter& write, std::atomic<int>* rowsDone) {
  const View scaled = scaledView(view, scale);
  const int count = std::clamp(threads, 1, kRows);
  ScaledJob job(scaled, z0, depth, scale, kernel, count);
  {
    // Joined before the job goes; a thread that cannot be started leaves none running it.
    WorkerThreads workers(count);
    workers.start(job);
    job.writeRows(write, rowsDone);
  }
  job.throwFailure();
  return scaled;
}

}  // namespace apfel
