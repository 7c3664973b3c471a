// The part of a lane engine that decides which pixel runs in which lane: the pixels of a
// request are handed to lanes in order, row by row, and the lanes in use are kept packed
// from lane 0, so that a block runs only as many lanes as hold pixels. The exact engine
// and the benchmark's binary32 engine both derive from it (as Engine), providing
// startLane(lane) (false when no pixel is left; it takes one with nextPixel),
// idle(lane) and moveLane(from, to).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "fractal/kernel.h"

namespace apfel {

template <class Engine, int kLanes>
class LaneFeed {
 protected:
  struct Pixel {
    int index;  // counts[index] receives its count
    float cr, ci;
  };

  LaneFeed(const RowsRequest& rows, std::span<int16_t> counts)
      : rows_(rows), counts_(counts), pixels_(rows.rows * rows.picture.columns()) {}

  // The next pixel of the rows; false when none is left.
  bool nextPixel(Pixel& pixel) {
    if (nextPixel_ >= pixels_) return false;
    pixel = {nextPixel_++, rows_.picture.columnsRe[static_cast<std::size_t>(nextColumn_)], rows_.rowIm(nextRow_)};
    if (++nextColumn_ == rows_.picture.columns()) {
      nextColumn_ = 0;
      ++nextRow_;
    }
    return true;
  }

  void store(int pixel, int32_t count) { counts_[static_cast<std::size_t>(pixel)] = static_cast<int16_t>(count); }

  // Every pixel gets the same count.
  void fill(int16_t count) {
    for (int pixel = 0; pixel < pixels_; ++pixel) store(pixel, count);
  }

  // Lanes from 0 on take pixels while there are any; the rest are idle.
  void fillLanes(int lanes) {
    for (int lane = 0; lane < lanes; ++lane) {
      if (inUse_ == lane && engine().startLane(lane)) {
        ++inUse_;
      } else {
        engine().idle(lane);
      }
    }
  }

  // The lane's pixel is done: it gets its count, and the lane takes the next pixel or
  // leaves, the highest lane in use moving into its place.
  void finish(int lane, int32_t count) {
    store(pixelOf_[static_cast<std::size_t>(lane)], count);
    if (engine().startLane(lane)) return;
    const int last = --inUse_;
    if (last != lane) {
      pixelOf_[static_cast<std::size_t>(lane)] = pixelOf_[static_cast<std::size_t>(last)];
      engine().moveLane(last, lane);
    }
    engine().idle(last);
  }

  const RowsRequest& rows_;
  std::array<int, kLanes> pixelOf_{};  // the pixel each lane in use holds
  int inUse_ = 0;                      // lanes 0 .. inUse_ - 1 hold pixels

 private:
  Engine& engine() { return static_cast<Engine&>(*this); }

  std::span<int16_t> counts_;
  const int pixels_;
  int nextPixel_ = 0;  // at nextColumn_ of the request's row nextRow_
  int32_t nextColumn_ = 0;
  int32_t nextRow_ = 0;
};

}  // namespace apfel
