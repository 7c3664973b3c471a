// The path of a zoom movie through a recipe's pictures: every frame an ordinary window,
// reached continuously from one picture's window to the next.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "fractal/view.h"

namespace apfel {

struct MovieTiming {
  int framesPerSecond = 30;
  std::optional<double> seconds;  // the whole movie; unset: one second a halving of the width, at least two
  bool reverse = false;           // from the last picture out to the first
};

// How much the zoom from window a to window b magnifies, in halvings of the width (its
// share of the movie's time): |log2(width b / width a)|; for a zoom that hardly changes
// the width but moves the window (a pan), log2(1 + d) when that is more, d the distance of
// the centres in widths of the wider window. A window without width (xMin = xMax) counts
// as one binary32 spacing at its edge wide.
double zoomWeight(const View& a, const View& b);

// The path through a recipe's windows in the movie's order, with each zoom's share of
// the time, and the movie's length.
struct MovieLength {
  std::vector<View> windows;  // xMin, xMax, yMax; in the movie's order
  std::vector<double> ends;   // the weight up to the end of each zoom
  double total = 0.0;         // of all zooms
  double seconds = 0.0;       // timing.seconds, or by default the total weight, at least two
};

// The length of a movie through the windows in order. Throws std::invalid_argument when
// the windows lead nowhere (fewer than two, or no zoom with a weight).
MovieLength movieLength(std::span<const View> windows, const MovieTiming& timing);

// The frames of the movie: max(2, round(seconds * framesPerSecond)).
std::size_t movieFrameCount(const MovieLength& length, const MovieTiming& timing);

// The frames' windows (xMin, xMax, yMax; the step left 0) of a movie through the windows
// in order. Between two windows the path is the similarity that maps the one onto the
// other, taken continuously: every edge moves as X_a + g(t) (X_b - X_a) with
// g(t) = (s^t - 1) / (s - 1), s the ratio of the widths, so the width changes by the same
// factor from frame to frame and the similarity's fixed point stays put; each zoom gets
// frames in proportion to its weight. Frame windows are computed in binary64 and rounded
// once to binary32; the first frame is exactly the first window and the last exactly the
// last. The movie has max(2, round(seconds * framesPerSecond)) frames. Throws
// std::invalid_argument when the windows lead nowhere (fewer than two, or no zoom with a
// weight).
std::vector<View> movieFrames(std::span<const View> windows, const MovieTiming& timing);
// The same for a length movieLength gave.
std::vector<View> movieFrames(const MovieLength& length, const MovieTiming& timing);

}  // namespace apfel
