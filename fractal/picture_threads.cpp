/*
 * Joins the picture's points, the row kernel and the worker threads. Each render prepares the
 * points, then runs the rows as a job whose compute calls fill separate parts of one count buffer,
 * while the calling thread plots them in order from that buffer.
 */
#include "fractal/picture_threads.h"

#include <algorithm>
#include <exception>

#include "platform/services.h"

namespace apfel {

namespace {

// The rows of one picture on the screen: computed into the count buffer, plotted from the
// top.
class PictureRows final : public WorkerThreads::RangeWork {
 public:
  PictureRows(Services& services, const Picture& picture, Kernel kernel, PictureCounts counts,
              std::atomic<int>* rowsDone)
      : services_(services), picture_(picture), kernel_(kernel), counts_(counts), rowsDone_(rowsDone) {}

  int compute(int first, int end, int) override {
    const int completed = computeRows(picture_, kernel_, first, end, counts_.subspan(first * std::size_t{kScreenWidth}));
    // Relaxed order is enough for a bare tally; the counts reach the plotting thread through the
    // job's mutex.
    if (rowsDone_ != nullptr) rowsDone_->fetch_add(completed, std::memory_order_relaxed);
    return completed;
  }

  void consume(int row) override {
    plotRow(services_, static_cast<int16_t>(row),
            counts_.subspan(static_cast<std::size_t>(row) * kScreenWidth).first<kScreenWidth>(), picture_.depth);
  }

 private:
  Services& services_;
  const Picture& picture_;
  const Kernel kernel_;
  const PictureCounts counts_;
  std::atomic<int>* const rowsDone_;
};

}  // namespace

// One thread means zero workers, so run computes on the caller.
PictureThreads::PictureThreads(int threads)
    : threads_(std::clamp(threads, 1, int{kScreenHeight})),
      counts_(std::make_unique<std::array<int16_t, kPicturePixels>>()),
      workers_(threads_ > 1 ? threads_ : 0) {}

PictureThreads::~PictureThreads() = default;

void PictureThreads::render(Services& services, View& view, const Complex& z0, int16_t depth, Kernel kernel,
                            std::atomic<int>* rowsDone) {
  preparePicture(picture_, view, z0, depth);
  view = picture_.view;
  PictureRows rows(services, picture_, kernel, *counts_, rowsDone);
  // The window spans all 480 rows, so no worker waits for plotting to catch up.
  workers_.run({kScreenHeight, batchRows(kScreenWidth, threads_, kScreenHeight), kScreenHeight}, rows);
}

}  // namespace apfel
