// Pictures computed on several threads: the threads are started at the first picture and
// parked between pictures; the calling thread alone plots, row by row from the top as each
// row is ready, so the screen grows and ends as with renderPicture.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "fractal/complex.h"
#include "fractal/kernel.h"
#include "fractal/renderer.h"
#include "fractal/view.h"
#include "fractal/worker_threads.h"

namespace apfel {

class Services;

// The most rows a thread takes at a time (with one to three threads): each kernel call ends
// with its slowest pixels alone in the lanes, so fewer, longer calls waste less; at depth
// 32767 on one thread 32 rows a call take 0.85 of the time of 16.
inline constexpr int kBatchRows = 32;

class PictureThreads {
 public:
  // `threads` threads compute the rows (clamped to 1..480). With one, the calling thread
  // computes them itself and no thread is started. Allocates the count buffer; starts no
  // thread yet.
  explicit PictureThreads(int threads);
  // Stops and joins the threads.
  ~PictureThreads();
  PictureThreads(const PictureThreads&) = delete;
  PictureThreads& operator=(const PictureThreads&) = delete;

  int threads() const { return threads_; }

  // Derives step and draws the picture as renderPicture does, the rows computed with the
  // kernel into counts(). The threads take up to kBatchRows consecutive rows at a time
  // (fewer with many threads, where the rows' unequal cost would leave threads idle at the
  // end, and at the bottom) from a shared counter, calling the kernel again with the rest
  // while it completes fewer. Only the calling thread plots, with plotRow: each row as
  // soon as it and every row above it are ready, waiting without using the processor in
  // between; with one thread, the ready rows after each kernel call. rowsDone, if given,
  // goes up by one as each row is computed. An exception in a row (FatalError "Overflow",
  // always the first row of its kernel call) stops the other threads before their next
  // kernel call on a row below it; the rows above it are computed and plotted, and the
  // exception of the lowest failing row, the one renderPicture would have met, is thrown
  // on. An exception from plotting (the program's end) stops the threads too. Either way
  // every thread is parked again before this returns or throws. Allocates nothing.
  void render(Services& services, View& view, const Complex& z0, int16_t depth, Kernel kernel,
              std::atomic<int>* rowsDone = nullptr);

  // The escape counts of the last picture: row r holds its 640 columns from r * 640 on; rows
  // not computed keep what they held.
  PictureCounts counts() { return *counts_; }

 private:
  const int threads_;
  const std::unique_ptr<std::array<int16_t, kPicturePixels>> counts_;
  WorkerThreads workers_;  // none with one thread
};

}  // namespace apfel
