#include "render/movie_render.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "fractal/picture.h"
#include "fractal/renderer.h"
#include "fractal/worker_threads.h"

namespace apfel {

namespace {

// What the frames in flight may hold, a byte a pixel: enough for the threads to run a
// frame per thread ahead of a sink that is slow for a moment.
constexpr std::size_t kFrameBytes = std::size_t{128} << 20;

// One frame in flight: its picture and its palette indices.
struct FrameSlot {
  Picture picture;
  std::vector<uint8_t> pixels;
};

// The movie as one range of rows, frame after frame: item f * rows + r is row r of frame f,
// where a frame's rows are counted up to a whole number of batches (the rows past its last
// one are empty items), so that no batch straddles two frames. Every thread takes the next
// batch, so all of them work on the earliest frames and the last frame is shared as every
// picture's rows are. Frame f lives in slot f % slots (movieFrameSlots); the window lets no
// thread take a batch of frame f + slots before frame f has been handed over, and the
// sink's thread prepares that frame's picture as it gives the slot up.
class MovieFrames final : public WorkerThreads::RangeWork {
 public:
  MovieFrames(const Recipe& recipe, std::span<const View> windows, Kernel kernel, int threads, FrameSink& sink,
              std::atomic<int>* framesDone)
      : recipe_(recipe), windows_(windows), kernel_(kernel),
        slots_(static_cast<std::size_t>(movieFrameSlots(recipe.scale, threads))), sink_(sink), framesDone_(framesDone) {
    const int inFlight = std::min(static_cast<int>(slots_.size()), frames());
    for (int frame = 0; frame < inFlight; ++frame) prepare(frame);
    const Picture& picture = slots_.front().picture;
    batch_ = batchRows(picture.columns(), threads, picture.rows);
    rows_ = (picture.rows + batch_ - 1) / batch_ * batch_;
    counts_.assign(static_cast<std::size_t>(threads),
                   std::vector<int16_t>(static_cast<std::size_t>(batch_) * static_cast<std::size_t>(picture.columns())));
  }

  WorkerThreads::Range range() const {
    return {frames() * rows_, batch_, (static_cast<int>(slots_.size()) - 1) * rows_ + batch_};
  }

  int compute(int first, int end, int worker) override {
    const int frame = first / rows_;
    FrameSlot& slot = slotOf(frame);
    const Picture& picture = slot.picture;
    const int row = first - frame * rows_;
    if (row >= picture.rows) return end - first;
    std::vector<int16_t>& counts = counts_[static_cast<std::size_t>(worker)];
    const int completed = computeRows(picture, kernel_, row, std::min(end - frame * rows_, picture.rows), counts);
    const auto width = static_cast<std::size_t>(picture.columns());
    const std::size_t pixels = static_cast<std::size_t>(completed) * width;
    colourPixels(std::span(counts).first(pixels), picture.depth,
                 std::span(slot.pixels).subspan(static_cast<std::size_t>(row) * width, pixels));
    return completed;
  }

  void consume(int item) override {
    if (item % rows_ != rows_ - 1) return;
    const int frame = item / rows_;
    const FrameSlot& slot = slotOf(frame);
    sink_.frame(frame, slot.picture.view, slot.pixels);
    if (framesDone_ != nullptr) framesDone_->fetch_add(1, std::memory_order_relaxed);
    if (const int next = frame + static_cast<int>(slots_.size()); next < frames()) prepare(next);
  }

 private:
  int frames() const { return static_cast<int>(windows_.size()); }
  FrameSlot& slotOf(int frame) { return slots_[static_cast<std::size_t>(frame) % slots_.size()]; }

  void prepare(int frame) {
    FrameSlot& slot = slotOf(frame);
    preparePicture(slot.picture, windows_[static_cast<std::size_t>(frame)], recipe_.z0, recipe_.depth, recipe_.scale);
    slot.pixels.resize(static_cast<std::size_t>(slot.picture.rows) * static_cast<std::size_t>(slot.picture.columns()));
  }

  const Recipe& recipe_;
  const std::span<const View> windows_;
  const Kernel kernel_;
  std::vector<FrameSlot> slots_;
  FrameSink& sink_;
  std::atomic<int>* const framesDone_;
  int batch_ = 1;  // rows a thread takes at a time
  int rows_ = 1;   // items a frame: its rows, up to a whole number of batches
  std::vector<std::vector<int16_t>> counts_;  // a worker's escape counts of its batch
};

}  // namespace

int movieFrameSlots(int scale, int threads) {
  const std::size_t frameBytes = std::size_t{kScreenWidth} * kScreenHeight * static_cast<std::size_t>(scale * scale);
  // A frame a thread and two more, as far as the bound on their bytes allows, and always
  // one more than the sink holds. (Twice as many made the deep movie no faster and held
  // 36 MB more at 1920 x 1440.)
  return static_cast<int>(
      std::clamp<std::size_t>(kFrameBytes / frameBytes, 2, static_cast<std::size_t>(std::max(threads, 1)) + 2));
}

void renderMovie(const Recipe& recipe, std::span<const View> windows, const ComputeOptions& compute,
                 FrameSink& sink, std::atomic<int>* framesDone) {
  if (windows.empty()) return;
  const int threads = std::max(compute.threads, 1);
  MovieFrames frames(recipe, windows, compute.kernel->kernel, threads, sink, framesDone);
  WorkerThreads workers(threads);
  workers.run(frames.range(), frames);
}

}  // namespace apfel
