#include "render/movie_render.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "fractal/picture.h"
#include "fractal/renderer.h"
#include "fractal/worker_threads.h"

namespace apfel {

namespace {

// What the frames in flight may hold: their palette indices, a byte a pixel.
constexpr std::size_t kFrameBytes = std::size_t{400} << 20;

// One frame in flight: its picture and its palette indices.
struct FrameSlot {
  Picture picture;
  std::vector<int16_t> counts;  // one batch of rows
  std::vector<uint8_t> pixels;
};

// The rows of one frame, on the thread that computes the frame: each batch computed with
// the kernel and coloured into the frame's pixels.
class FrameRows final : public WorkerThreads::RangeWork {
 public:
  FrameRows(FrameSlot& slot, Kernel kernel) : slot_(slot), kernel_(kernel) {}

  int compute(int first, int end) override {
    const int completed = computeRows(slot_.picture, kernel_, first, end, slot_.counts);
    const auto width = static_cast<std::size_t>(slot_.picture.columns());
    uint8_t* out = slot_.pixels.data() + static_cast<std::size_t>(first) * width;
    for (std::size_t i = 0; i < static_cast<std::size_t>(completed) * width; ++i) {
      out[i] = static_cast<uint8_t>(pixelColour(slot_.counts[i], slot_.picture.depth));
    }
    return completed;
  }

  void consume(int) override {}

 private:
  FrameSlot& slot_;
  const Kernel kernel_;
};

// The frames of the movie: each one computed whole by one thread into slot
// frame % slots, and handed to the sink in order.
class MovieFrames final : public WorkerThreads::RangeWork {
 public:
  MovieFrames(const Recipe& recipe, std::span<const View> windows, Kernel kernel, int slots, FrameSink& sink,
              std::atomic<int>* framesDone)
      : recipe_(recipe), windows_(windows), kernel_(kernel), slots_(static_cast<std::size_t>(slots)), sink_(sink),
        framesDone_(framesDone) {}

  int compute(int frame, int) override {
    FrameSlot& slot = slots_[static_cast<std::size_t>(frame) % slots_.size()];
    preparePicture(slot.picture, windows_[static_cast<std::size_t>(frame)], recipe_.z0, recipe_.depth, recipe_.scale);
    const int rows = slot.picture.rows;
    const int batch = batchRows(slot.picture.columns(), 1, rows);
    slot.counts.resize(static_cast<std::size_t>(batch) * static_cast<std::size_t>(slot.picture.columns()));
    slot.pixels.resize(static_cast<std::size_t>(rows) * static_cast<std::size_t>(slot.picture.columns()));
    // The rows on this thread alone: a run without threads of its own.
    WorkerThreads here(0);
    FrameRows frameRows(slot, kernel_);
    here.run({rows, batch, batch}, frameRows);
    return 1;
  }

  void consume(int frame) override {
    const FrameSlot& slot = slots_[static_cast<std::size_t>(frame) % slots_.size()];
    sink_.frame(frame, slot.picture.view, slot.pixels);
    if (framesDone_ != nullptr) framesDone_->fetch_add(1, std::memory_order_relaxed);
  }

 private:
  const Recipe& recipe_;
  const std::span<const View> windows_;
  const Kernel kernel_;
  std::vector<FrameSlot> slots_;
  FrameSink& sink_;
  std::atomic<int>* const framesDone_;
};

}  // namespace

void renderMovie(const Recipe& recipe, std::span<const View> windows, const ComputeOptions& compute,
                 FrameSink& sink, std::atomic<int>* framesDone) {
  const int threads = std::max(compute.threads, 1);
  const std::size_t frameBytes =
      std::size_t{kScreenWidth} * kScreenHeight * static_cast<std::size_t>(recipe.scale * recipe.scale);
  // A frame for every thread and two more, so that none waits for the sink, as far as
  // the bound on their bytes allows.
  const int slots = static_cast<int>(std::clamp<std::size_t>(kFrameBytes / frameBytes, 2, threads + 2));
  MovieFrames frames(recipe, windows, compute.kernel->kernel, slots, sink, framesDone);
  WorkerThreads workers(std::min(threads, slots));
  workers.run({static_cast<int>(windows.size()), 1, slots}, frames);
}

}  // namespace apfel
