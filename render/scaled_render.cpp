#include "render/scaled_render.h"

#include <algorithm>
#include <vector>

#include "fractal/picture.h"
#include "fractal/renderer.h"
#include "fractal/worker_threads.h"

namespace apfel {

namespace {

// The window's palette indices: the workers may run this far ahead of the writer, which
// rides out a moment in which the writer is slow (a whole picture at small scales).
constexpr int kWindowBytes = 4 << 20;

// The rows of the picture in a window of slots: row r lives in slot r % slots from the
// moment a worker takes it until the writer has handed it over.
class ScaledRows final : public WorkerThreads::RangeWork {
 public:
  ScaledRows(const Picture& picture, Kernel kernel, int slots, const RowWriter& write, std::atomic<int>* rowsDone)
      : picture_(picture), kernel_(kernel), width_(static_cast<std::size_t>(picture.columns())), slots_(slots),
        write_(write), rowsDone_(rowsDone), counts_(width_ * static_cast<std::size_t>(slots)),
        pixels_(counts_.size()) {}

  // Batches never straddle the end of the window: it holds a whole number of them.
  int compute(int first, int end, int) override {
    const std::size_t at = slot(first);
    const int completed = computeRows(picture_, kernel_, first, end, std::span(counts_).subspan(at));
    const std::size_t pixels = static_cast<std::size_t>(completed) * width_;
    colourPixels(std::span(counts_).subspan(at, pixels), picture_.depth, std::span(pixels_).subspan(at, pixels));
    return completed;
  }

  void consume(int row) override {
    write_(std::span(pixels_).subspan(slot(row), width_));
    if (rowsDone_ != nullptr) rowsDone_->fetch_add(1, std::memory_order_relaxed);
  }

 private:
  std::size_t slot(int row) const { return static_cast<std::size_t>(row % slots_) * width_; }

  const Picture& picture_;
  const Kernel kernel_;
  const std::size_t width_;
  const int slots_;
  const RowWriter& write_;
  std::atomic<int>* const rowsDone_;
  std::vector<int16_t> counts_;  // slots_ rows of escape counts
  std::vector<uint8_t> pixels_;  // the same rows as palette indices
};

}  // namespace

void renderScaled(const Picture& picture, Kernel kernel, int threads, const RowWriter& write,
                  std::atomic<int>* rowsDone) {
  const int count = std::clamp(threads, 1, kScreenHeight);
  const int batch = batchRows(picture.columns(), count, picture.rows);
  // Room for two batches a thread at least; a whole number of batches.
  int slots = std::max(2 * batch * count, kWindowBytes / picture.columns());
  slots = (slots + batch - 1) / batch * batch;
  ScaledRows rows(picture, kernel, slots, write, rowsDone);
  // The writer is the calling thread; a thread that cannot be started leaves none running.
  WorkerThreads workers(count);
  workers.run({picture.rows, batch, slots}, rows);
}

}  // namespace apfel
