#include "render/zoom_path.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace apfel {

namespace {

double wide(float x) { return x; }

// The width a window counts with: a window without width as one binary32 spacing wide.
double pathWidth(const View& window) {
  const double width = wide(window.xMax) - wide(window.xMin);
  if (width > 0.0) return width;
  return wide(std::nextafter(window.xMin, INFINITY)) - wide(window.xMin);
}

// g(t) = (s^t - 1) / (s - 1) for log s = logRatio: 0 at t = 0, 1 at t = 1; t itself for
// a pan (s = 1), the limit, where the quotient loses its digits.
double pathFraction(double logRatio, double t) {
  if (std::fabs(logRatio) < 1e-9) return t;
  return std::expm1(t * logRatio) / std::expm1(logRatio);
}

View roundedWindow(double xMin, double xMax, double yMax) {
  return View{static_cast<float>(xMin), static_cast<float>(xMax), static_cast<float>(yMax), 0.0f};
}

View edgesOnly(const View& window) { return View{window.xMin, window.xMax, window.yMax, 0.0f}; }

}  // namespace

double zoomWeight(const View& a, const View& b) {
  const double wa = pathWidth(a);
  const double wb = pathWidth(b);
  const double magnification = std::fabs(std::log2(wb / wa));
  // The centres' distance in widths of the wider window; the heights are 3/4 of the widths.
  const double dx = (wide(b.xMin) + wide(b.xMax) - wide(a.xMin) - wide(a.xMax)) / 2;
  const double dy = (wide(b.yMax) - 0.375 * wb) - (wide(a.yMax) - 0.375 * wa);
  const double distance = std::hypot(dx, dy) / std::max(wa, wb);
  return std::max(magnification, std::log2(1.0 + distance));
}

std::size_t movieFrameCount(const MovieLength& length, const MovieTiming& timing) {
  return static_cast<std::size_t>(std::max(2.0, std::round(length.seconds * timing.framesPerSecond)));
}

MovieLength movieLength(std::span<const View> given, const MovieTiming& timing) {
  if (given.size() < 2) throw std::invalid_argument("a movie needs a zoom to move through");
  MovieLength length;
  for (const View& window : given) length.windows.push_back(edgesOnly(window));
  if (timing.reverse) std::reverse(length.windows.begin(), length.windows.end());
  for (std::size_t i = 0; i + 1 < length.windows.size(); ++i) {
    length.total += zoomWeight(length.windows[i], length.windows[i + 1]);
    length.ends.push_back(length.total);
  }
  if (!(length.total > 0.0)) {
    throw std::invalid_argument("the zooms neither magnify nor move: nothing to move through");
  }
  length.seconds = timing.seconds ? *timing.seconds : std::max(2.0, length.total);
  return length;
}

std::vector<View> movieFrames(std::span<const View> given, const MovieTiming& timing) {
  return movieFrames(movieLength(given, timing), timing);
}

std::vector<View> movieFrames(const MovieLength& length, const MovieTiming& timing) {
  const std::vector<View>& windows = length.windows;
  const std::vector<double>& ends = length.ends;
  const double total = length.total;
  const std::size_t count = movieFrameCount(length, timing);

  std::vector<View> frames;
  frames.reserve(count);
  frames.push_back(windows.front());
  std::size_t zoom = 0;
  for (std::size_t k = 1; k + 1 < count; ++k) {
    const double at = total * static_cast<double>(k) / static_cast<double>(count - 1);
    // The zoom the moment falls in: the first that does not end before it and has a weight.
    const auto startOf = [&ends](std::size_t i) { return i == 0 ? 0.0 : ends[i - 1]; };
    while (zoom + 1 < ends.size() && (at > ends[zoom] || ends[zoom] == startOf(zoom))) ++zoom;
    const View& a = windows[zoom];
    const View& b = windows[zoom + 1];
    const double start = startOf(zoom);
    const double t = (at - start) / (ends[zoom] - start);
    const double g = pathFraction(std::log(pathWidth(b) / pathWidth(a)), t);
    const auto edge = [g](float from, float to) { return wide(from) + g * (wide(to) - wide(from)); };
    frames.push_back(roundedWindow(edge(a.xMin, b.xMin), edge(a.xMax, b.xMax), edge(a.yMax, b.yMax)));
  }
  frames.push_back(windows.back());
  return frames;
}

}  // namespace apfel
