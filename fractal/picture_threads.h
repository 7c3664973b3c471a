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
#include "fractal/picture.h"
#include "fractal/renderer.h"
#include "fractal/view.h"
#include "fractal/worker_threads.h"

namespace apfel {

class Services;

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
  // kernel into counts() by WorkerThreads::run, batchRows at a time. Only the calling
  // thread plots, with plotRow: each row as soon as it and every row above it are ready;
  // with one thread, the ready rows after each kernel call. rowsDone, if given, goes up by
  // one as each row is computed. An exception in a row (FatalError "Overflow") stops the
  // other threads before their next kernel call on a row below it; the rows above it are
  // computed and plotted, and the exception of the lowest failing row, the one
  // renderPicture would have met, is thrown on. An exception from plotting (the program's
  // end) stops the threads too. Either way every thread is parked again before this
  // returns or throws. Allocates nothing after the first picture.
  void render(Services& services, View& view, const Complex& z0, int16_t depth, Kernel kernel,
              std::atomic<int>* rowsDone = nullptr);

  // The escape counts of the last picture: row r holds its 640 columns from r * 640 on; rows
  // not computed keep what they held.
  PictureCounts counts() { return *counts_; }

 private:
  const int threads_;
  const std::unique_ptr<std::array<int16_t, kPicturePixels>> counts_;
  Picture picture_;        // the last picture's points, its storage kept for the next
  WorkerThreads workers_;  // none with one thread
};

}  // namespace apfel
