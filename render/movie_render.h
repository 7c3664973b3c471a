// A zoom movie's frames computed on the worker threads, several frames at once, and handed
// over in order.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>

#include "fractal/kernel.h"
#include "fractal/view.h"
#include "options/compute_options.h"
#include "output/recipe.h"

namespace apfel {

// Receives the frames in order, on the thread that called renderMovie.
class FrameSink {
 public:
  // Frame `index` (from 0): its window with its step and its palette indices, row by row.
  virtual void frame(int index, const View& view, std::span<const uint8_t> pixels) = 0;

 protected:
  ~FrameSink() = default;
};

// Computes every frame window as an ordinary picture of the recipe's depth and z0 at its
// scale (the same pixels as apfel-render --window of that window) on compute.threads
// threads, and hands the frames to the sink in order while later frames are computed. The
// threads share each frame's rows in batches and go on to the next frames while the sink
// is busy, as far as a frame a thread and two more (at most 128 MiB of them) ahead.
// framesDone, if given, goes up by one as each frame has been handed over. The first
// frame that fails (FatalError "Overflow") stops the threads, and its error is thrown once
// the frames before it are handed over; an exception of the sink stops them too.
// The frames renderMovie holds at once, a byte a pixel each, at the scale on that many
// threads.
int movieFrameSlots(int scale, int threads);

void renderMovie(const Recipe& recipe, std::span<const View> windows, const ComputeOptions& compute,
                 FrameSink& sink, std::atomic<int>* framesDone = nullptr);

}  // namespace apfel
